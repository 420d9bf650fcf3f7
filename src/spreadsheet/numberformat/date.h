#pragma once

// Date and time sections.

#include "spreadsheet/numberformat/formatcode.h"

#include <optional>
#include <string>

namespace tonalith::numfmt::detail {

inline constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
inline constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

// A serial split into what a date section shows, rounded once to the finest unit the section
// shows.
struct Moment {
    long long year;
    int month, day, weekday;  // weekday 0 = Sunday
    int hour, minute, second;
    long long totalSeconds;  // for the elapsed units
    long long subSecond;     // in units of the section's sub-second digits
};

// Empty when the serial is before the first date or past 9999-12-31.
std::optional<Moment> momentOf(const Section& s, double value, bool date1904);
// The same for a plain count of days from 1899-12-30 in the Gregorian calendar, as OpenDocument
// counts them: no leap day in 1900, true weekdays, and every year from 1 to 9999 (negative
// counts before 1899-12-30). Empty outside those years.
std::optional<Moment> momentOfDays(const Section& s, double days);

// True when the section shows a duration in one unit alone ([h], [mm] or [ss]), which keeps
// its sign.
bool showsSignedDuration(const Section& s);

std::string renderDate(const Section& s, double value, bool date1904);

}  // namespace tonalith::numfmt::detail
