#pragma once

// The clock, calendar times and the system locale, implemented once per platform (posix/, win32/).
// Internal to qvcore. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::platform {

// Milliseconds since the system started; wraps after 49.7 days.
uint32_t tickCount();
void sleepMs(uint32_t milliseconds);

// Calendar fields (years from 1900, months from 0) of a UTC instant in the local time zone; false when
// the runtime cannot convert it.
struct sCalendar {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
bool localCalendar(int64_t time, sCalendar& out);
// The instant of calendar fields read as UTC, or as local time.
int64_t instantFromUtc(const sCalendar& fields);
int64_t instantFromLocal(const sCalendar& fields);
// strftime of a UTC instant in local time into a buffer of size bytes; "" when it does not fit.
std::string formatLocalTime(int64_t time, const char* format, size_t size);
// The system's locale as ISO 639 language, '-', ISO 3166 country (en-US when unknown).
std::string systemLocale();

} // namespace qv::platform
