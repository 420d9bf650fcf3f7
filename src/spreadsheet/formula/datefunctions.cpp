// Date and time functions, on the serial numbers of the workbook's date system.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include <algorithm>
#include <cmath>

namespace tonalith::formula {
namespace {

Operand of(Value value) { return Operand::Of(std::move(value)); }

// The latest date Excel knows, 31 December 9999.
constexpr double LastSerial = 2958465;

// Reads a date serial and allows up to one day past the last date, so a time of day on 31 December
// 9999 (2958465.75) still passes. A value below 0 or beyond that limit fails with #NUM!.
double serialArg(std::span<Operand> a, size_t index, CallContext& c) {
    const double serial = NumberArg(a, index, c);
    if (serial < 0 || serial > LastSerial + 1)
        Fail(Error::Num);
    return serial;
}

struct Ymd {
    int year, month, day;
};
// SerialDate takes only the whole part of the serial, so 45000.9 gives the same year, month and
// day as 45000.
Ymd ymd(double serial, bool date1904) {
    Ymd d{};
    SerialDate(serial, date1904, d.year, d.month, d.day);
    return d;
}

// The month must be 1 to 12, because it indexes the table directly. Leap years follow the
// Gregorian rule: February has 29 days in 2024 and 2000, and 28 in 1900 and 2100.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Gives a result only when the built serial lies between 0 and LastSerial. A date before the
// system's start or after the year 9999 fails with #NUM!.
Operand date(double serial) {
    if (serial < 0 || serial > LastSerial)
        Fail(Error::Num);
    return of(Value::Num(serial));
}

// Seconds of the day, rounded to the nearest second as Excel shows them.
long long secondsOfDay(double serial) {
    const double fraction = serial - std::floor(serial);
    // Rounding can reach a whole day: a fraction of 0.999999 gives 86399.91 seconds, which rounds
    // to 86400 and wraps to 0 here.
    return std::llround(fraction * 86400) % 86400;
}

// EDATE and EOMONTH both use this. The start's year and month become one month count, the
// truncated offset is added to it, and the day is clamped to the new month, or set to that month's
// last day for EOMONTH. From 31 January 2024, one month on gives a total of 2024*12+0+1, which is
// February 2024, and the day is min(31, 29) = 29 in both cases.
Operand monthsLater(std::span<Operand> a, CallContext& c, bool endOfMonth) {
    const Ymd start = ymd(serialArg(a, 0, c), c.date1904);
    const double months = std::trunc(NumberArg(a, 1, c));
    // Bounding the offset keeps the int conversion and the month total within range.
    if (std::abs(months) > 120000)
        Fail(Error::Num);
    const int total = start.year * 12 + (start.month - 1) + static_cast<int>(months);
    const int year = total / 12, month = total % 12 + 1;
    // The year is checked before daysInMonth runs, and daysInMonth needs a month of 1 to 12. A
    // negative total fails here, so it never reaches that call with a month of 0 or below.
    if (year < 1900 || year > 9999)
        Fail(Error::Num);
    const int last = daysInMonth(year, month);
    return date(DateSerial(year, month, endOfMonth ? last : std::min(start.day, last), c.date1904));
}

}  // namespace

Operand FnDate(std::span<Operand> a, CallContext& c) {
    double year = std::trunc(NumberArg(a, 0, c));
    const double month = std::trunc(NumberArg(a, 1, c));
    const double day = std::trunc(NumberArg(a, 2, c));
    // In the 1900 system, a year below 1900 is counted from 1900, so DATE(24,1,1) is 1 January
    // 1924. The 1904 system takes the year as given.
    if (year < 1900 && !c.date1904)
        year += 1900;
    // These bounds keep the int conversions within range. DateSerial carries months and days past
    // their ends, and date() then checks the final serial.
    if (year < 0 || year >= 10000 || std::abs(month) > 1e6 || std::abs(day) > 1e8)
        Fail(Error::Num);
    return date(DateSerial(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), c.date1904));
}

Operand FnTime(std::span<Operand> a, CallContext& c) {
    // The parts are truncated and summed before the check, so a negative part can be offset by the
    // others: TIME(1,-30,0) is 1800 seconds, or 0.0208. The fmod keeps only the time of day, so
    // TIME(25,0,0) gives 1/24.
    const double seconds =
        std::trunc(NumberArg(a, 0, c)) * 3600 + std::trunc(NumberArg(a, 1, c)) * 60 + std::trunc(NumberArg(a, 2, c));
    if (seconds < 0 || seconds > 32767.0 * 3600)
        Fail(Error::Num);
    return of(Value::Num(std::fmod(seconds, 86400) / 86400));
}

Operand FnYear(std::span<Operand> a, CallContext& c) {
    return of(Value::Num(ymd(serialArg(a, 0, c), c.date1904).year));
}
Operand FnMonth(std::span<Operand> a, CallContext& c) {
    return of(Value::Num(ymd(serialArg(a, 0, c), c.date1904).month));
}
Operand FnDay(std::span<Operand> a, CallContext& c) { return of(Value::Num(ymd(serialArg(a, 0, c), c.date1904).day)); }
Operand FnHour(std::span<Operand> a, CallContext& c) {
    // Whole hours of the rounded seconds: 0.75 is 64800 seconds, which is hour 18.
    return of(Value::Num(static_cast<double>(secondsOfDay(serialArg(a, 0, c)) / 3600)));
}
Operand FnMinute(std::span<Operand> a, CallContext& c) {
    // Converts seconds to whole minutes, then takes the minute within the hour: 3725 seconds is 62
    // minutes, which is minute 2.
    return of(Value::Num(static_cast<double>(secondsOfDay(serialArg(a, 0, c)) / 60 % 60)));
}
Operand FnSecond(std::span<Operand> a, CallContext& c) {
    return of(Value::Num(static_cast<double>(secondsOfDay(serialArg(a, 0, c)) % 60)));
}

Operand FnWeekday(std::span<Operand> a, CallContext& c) {
    double serial = std::floor(serialArg(a, 0, c));
    // Moves a 1904 serial onto the 1900 count so the same weekday rule applies. Serial 0 of the
    // 1904 system is serial 1462 of the 1900 system.
    if (c.date1904)
        serial += 1462;
    // The return type defaults to 1 when the argument is absent.
    const int64_t type = WholeNumber(NumberArg(a, 1, c, 1));
    // Serial 1 of the 1900 system falls on a Sunday in Excel's count.
    const int sunday0 = static_cast<int>(std::fmod(serial + 6, 7));  // 0 Sunday .. 6 Saturday
    // Type 1 counts Sunday as 1 through Saturday as 7. Type 2 counts Monday as 1 through Sunday as
    // 7. Type 3 counts Monday as 0 through Sunday as 6.
    if (type == 1)
        return of(Value::Num(sunday0 + 1));
    if (type == 2)
        return of(Value::Num((sunday0 + 6) % 7 + 1));
    if (type == 3)
        return of(Value::Num((sunday0 + 6) % 7));
    if (type >= 11 && type <= 17) {
        const auto firstDay = static_cast<int>((type - 10) % 7);  // 11 Monday (1) .. 17 Sunday (0)
        // Counts from 1 starting at the chosen first day. Serial 2 (a Monday, so sunday0 is 1)
        // gives (1-1+7)%7+1 = 1 with type 11, and 2 with type 17.
        return of(Value::Num((sunday0 - firstDay + 7) % 7 + 1));
    }
    // Any other type, such as 4 or 10, fails with #NUM!.
    Fail(Error::Num);
}

// floor drops the time of day from the context's current serial.
Operand FnToday(std::span<Operand>, CallContext& c) { return of(Value::Num(std::floor(c.now))); }
Operand FnNow(std::span<Operand>, CallContext& c) { return of(Value::Num(c.now)); }
Operand FnEdate(std::span<Operand> a, CallContext& c) { return monthsLater(a, c, false); }
Operand FnEomonth(std::span<Operand> a, CallContext& c) { return monthsLater(a, c, true); }

Operand FnDatedif(std::span<Operand> a, CallContext& c) {
    // Both dates lose their time of day, so "D" counts whole days between calendar dates.
    const double from = std::floor(serialArg(a, 0, c));
    const double to = std::floor(serialArg(a, 1, c));
    std::string unit = TextArg(a, 2, c);
    // Units are case-insensitive, so "md" is read as "MD".
    for (char& ch : unit)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A start after the end fails with #NUM!, whatever the unit is.
    if (from > to)
        Fail(Error::Num);
    const Ymd start = ymd(from, c.date1904), end = ymd(to, c.date1904);
    // Counts complete months, one fewer when the end's day is before the start's day. 31 January
    // to 28 February 2023 gives 1 - 1 = 0.
    int months = (end.year - start.year) * 12 + (end.month - start.month);
    if (end.day < start.day)
        --months;
    if (unit == "D")
        return of(Value::Num(to - from));
    if (unit == "M")
        return of(Value::Num(months));
    if (unit == "Y")
        return of(Value::Num(months / 12));
    if (unit == "YM")
        return of(Value::Num(months % 12));
    if (unit == "MD") {
        if (end.day >= start.day)
            return of(Value::Num(end.day - start.day));
        // When the end's day is before the start's day, "MD" borrows the length of the month
        // before the end. 31 January to 28 February 2023 gives 31 - 31 + 28 = 28.
        const int previousMonth = end.month == 1 ? 12 : end.month - 1;
        const int previousYear = end.month == 1 ? end.year - 1 : end.year;
        return of(Value::Num(daysInMonth(previousYear, previousMonth) - start.day + end.day));
    }
    if (unit == "YD") {
        // The days from the start's day and month in the end's year (or the year before).
        int year = end.year;
        // Example: 15 March 2020 to 10 February 2023 counts from 15 March 2022 and gives 332.
        if (end.month < start.month || (end.month == start.month && end.day < start.day))
            --year;
        // A start on 29 February falls to the 28th in a year that has no 29 February.
        const int day = std::min(start.day, daysInMonth(year, start.month));
        return of(Value::Num(to - DateSerial(year, start.month, day, c.date1904)));
    }
    // Any other unit fails with #NUM!.
    Fail(Error::Num);
}

}  // namespace tonalith::formula
