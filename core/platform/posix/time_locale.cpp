/*
 * Supplies the clock, calendar and locale calls of the platform layer from the C library. Instants
 * are whole seconds since 1970 and become calendar fields or text in the local time zone; the way
 * back exists for both UTC and local fields. The locale is read from the environment on each call,
 * so nothing is cached here.
 */
#include "core/platform/time_locale.h"

#include "core/platform/calendar_tm.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace qv::platform {

uint32_t tickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The count wraps after about 49.7 days, so compare readings by unsigned subtraction.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

void sleepMs(uint32_t milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // Restarting with the remaining time keeps signals from shortening the sleep.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

namespace {

// "zh_CN.UTF-8" or "zh_CN@euro" → "zh-CN"; "" for C, POSIX or nothing usable.
std::string localeTag(const char* value) {
    std::string text = value ? value : "";
    text = text.substr(0, text.find_first_of(".@"));
    const size_t cut = text.find('_');
    if (text.empty() || text == "C" || text == "POSIX" || cut == std::string::npos)
        return std::string();
    return text.substr(0, cut) + '-' + text.substr(cut + 1);
}

} // namespace

bool localCalendar(int64_t time, sCalendar& out) {
    const time_t value = static_cast<time_t>(time);
    std::tm tm{};
    if (!::localtime_r(&value, &tm))
        return false;
    // Years count from 1900 and months from 0, as in struct tm.
    out = {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

int64_t instantFromUtc(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return static_cast<int64_t>(::timegm(&tm));
}

int64_t instantFromLocal(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    // mktime applies the local time zone and normalises tm, which is a copy.
    return static_cast<int64_t>(std::mktime(&tm));
}

std::string formatLocalTime(int64_t time, const char* format, size_t size) {
    const time_t value = static_cast<time_t>(time);
    std::tm tm{};
    if (!::localtime_r(&value, &tm))
        return std::string();
    std::string text(size, '\0');
    const size_t n = std::strftime(text.data(), size, format, &tm);
    // Cuts the buffer to the characters written; a result too long for size gives "".
    text.resize(n);
    return text;
}

std::string systemLocale() {
    // The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as for the user's messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const std::string tag = localeTag(value);
            // A set but unusable value gives the default without trying the remaining variables.
            return tag.empty() ? "en-US" : tag;
        }
    }
    return "en-US";
}

} // namespace qv::platform
