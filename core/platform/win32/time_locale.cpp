/*
 * Supplies ticks, sleeping, calendar conversion and the system locale from Win32 and the C
 * runtime. Calendar work goes through std::tm and the 64-bit time calls, whose failure shows as
 * false, -1 or an empty string.
 */
#include "core/platform/time_locale.h"

#include "core/platform/calendar_tm.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <ctime>
#include <string>

namespace qv::platform {

uint32_t tickCount() {
    // Wraps to zero after about 49.7 days, so compare ticks by unsigned difference.
    return GetTickCount();
}

void sleepMs(uint32_t milliseconds) {
    Sleep(milliseconds);
}

bool localCalendar(int64_t time, sCalendar& out) {
    const __time64_t value = time;
    std::tm tm{};
    if (_localtime64_s(&tm, &value) != 0)
        return false;
    // The runtime's bases are kept: tm_year counts from 1900 and tm_mon from 0, so March 2024 is
    // 124 and 2.
    out = {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

int64_t instantFromUtc(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return _mkgmtime64(&tm);
}

int64_t instantFromLocal(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return _mktime64(&tm);
}

std::string formatLocalTime(int64_t time, const char* format, size_t size) {
    const __time64_t value = time;
    std::tm tm{};
    if (_localtime64_s(&tm, &value) != 0)
        return std::string();
    std::string text(size, '\0');
    // strftime returns 0 if the text and its terminator don't fit: "%Y" needs size 5 and leaves 4
    // characters.
    text.resize(std::strftime(text.data(), size, format, &tm));
    return text;
}

std::string systemLocale() {
    wchar_t language[32] = {};
    wchar_t country[32] = {};
    if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, language, 32) ||
        !GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 32))
        return "en-US";
    return utf8(language) + '-' + utf8(country);
}

} // namespace qv::platform
