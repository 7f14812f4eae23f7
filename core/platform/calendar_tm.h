#pragma once

// Calendar fields to the C runtime's broken-down time, shared by both platform sides. Internal.

#include "core/platform/time_locale.h"

#include <ctime>

namespace qv::platform {

// Daylight saving time is left for the runtime to work out (tm_isdst -1).
inline std::tm toTm(const sCalendar& fields) {
    std::tm tm{};
    tm.tm_year = fields.year;
    tm.tm_mon = fields.month;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.minute;
    tm.tm_sec = fields.second;
    tm.tm_isdst = -1;
    return tm;
}

} // namespace qv::platform
