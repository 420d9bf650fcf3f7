// Date and time sections over Excel's date serials.
//
// 1900 system: serial 1 is 1900-01-01 and serial 60 is the 29 February 1900
// that never was (Excel keeps Lotus 1-2-3's leap-year bug), so serials from
// 61 on are one day ahead of a plain day count; serial 0 shows as 1900-01-00.
// 1904 system: serial 0 is 1904-01-01. Both end at 9999-12-31.

#include "spreadsheet/numberformat/date.h"
#include "spreadsheet/numberformat/decimal.h"
#include "spreadsheet/numberformat/numberformat.h"

#include <algorithm>
#include <cmath>

namespace tonalith::numfmt::detail {

namespace {

struct Civil {
    long long year;
    int month, day, weekday;  // weekday 0 = Sunday
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back; 400-year
// cycles keep the arithmetic exact.
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Civil{yoe + era * 400 + (m <= 2), m, d, 0};
}

Civil dateOfSerial(long long serial, bool date1904) {
    if (date1904) {
        Civil c = civilFromDays(daysFromCivil(1904, 1, 1) + serial);
        c.weekday = static_cast<int>((serial + 5) % 7);
        return c;
    }
    Civil c;
    if (serial == 0)
        c = Civil{1900, 1, 0, 0};
    else if (serial == 60)
        c = Civil{1900, 2, 29, 0};
    else
        c = civilFromDays(daysFromCivil(1899, 12, 31) + serial - (serial > 60 ? 1 : 0));
    // Excel counts 1900-01-01 as a Sunday, consistent with its fake leap day.
    c.weekday = static_cast<int>((serial + 6) % 7);
    return c;
}

// Appends v (not negative) with at least `width` digits.
void appendPadded(std::string& out, long long v, int width) {
    char buf[24];
    int n = 0;
    auto u = static_cast<unsigned long long>(v < 0 ? 0 : v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    for (int k = n; k < width; ++k)
        out += '0';
    while (n > 0)
        out += buf[--n];
}

// Ticks of the finest unit a section shows: seconds, or their shown fraction.
long long ticksPerSecond(const Section& s) {
    long long unit = 1;
    for (int k = 0; k < s.subSecDigits; ++k)
        unit *= 10;
    return unit;
}

// The moment `ticks` into the day c, `total` ticks from the start of the count.
Moment momentAt(const Civil& c, long long ticks, long long total, long long unit) {
    const long long secs = ticks / unit;
    return Moment{c.year,
                  c.month,
                  c.day,
                  c.weekday,
                  static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60),
                  total / unit,
                  ticks % unit};
}

}  // namespace

bool showsSignedDuration(const Section& s) {
    int elapsed = 0, others = 0;
    for (const Token& t : s.tokens) {
        elapsed += t.kind == Tok::Elapsed;
        others += t.kind == Tok::Date || t.kind == Tok::AmPm || t.kind == Tok::SubSec;
    }
    return elapsed == 1 && others == 0;
}

std::optional<Moment> momentOf(const Section& s, double value, bool date1904) {
    const long long lastSerial = date1904 ? 2957003 : 2958465;
    if (!(value >= 0) || value >= static_cast<double>(lastSerial + 1))
        return std::nullopt;
    // Round once to the finest unit shown, then split: 23:59:59.7 under
    // h:mm:ss is the next day's 0:00:00.
    const long long unit = ticksPerSecond(s);
    const long long perDay = 86400 * unit;
    const long long ticks = std::llround(value * static_cast<double>(perDay));
    const long long serial = ticks / perDay;
    if (serial > lastSerial)
        return std::nullopt;
    return momentAt(dateOfSerial(serial, date1904), ticks % perDay, ticks, unit);
}

std::optional<Moment> momentOfDays(const Section& s, double days) {
    const long long start = daysFromCivil(1899, 12, 30);
    const long long first = daysFromCivil(1, 1, 1) - start;
    const long long last = daysFromCivil(9999, 12, 31) - start;
    if (!(days >= static_cast<double>(first)) || days >= static_cast<double>(last + 1))
        return std::nullopt;
    const long long unit = ticksPerSecond(s);
    const long long perDay = 86400 * unit;
    const long long ticks = std::llround(days * static_cast<double>(perDay));
    const long long day = ticks >= 0 ? ticks / perDay : -((-ticks + perDay - 1) / perDay);
    if (day > last)
        return std::nullopt;
    Civil c = civilFromDays(start + day);
    c.weekday = static_cast<int>(((day + 6) % 7 + 7) % 7);  // 1899-12-30 was a Saturday
    return momentAt(c, ticks - day * perDay, ticks, unit);
}

std::string renderDate(const Section& s, double value, bool date1904) {
    // A duration in one unit may be negative: Excel shows [h] of -1.2 days as "-28". Any other
    // date or time before the first serial is out of range, [h]:mm:ss included.
    if (value < 0 && showsSignedDuration(s))
        return "-" + renderDate(s, -value, date1904);
    const std::optional<Moment> moment = momentOf(s, value, date1904);
    if (!moment)
        return std::string(kOutOfRange);
    const Moment& c = *moment;
    const int hour = c.hour;
    const long long secs = c.hour * 3600LL + c.minute * 60 + c.second;
    const long long totalSecs = c.totalSeconds;
    const long long sub = c.subSecond;

    std::string out;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Tok::Lit:
        case Tok::DigitLit: out += t.text; break;
        case Tok::Date:
            switch (t.ch) {
            case 'y':
            case 'e':
                if (t.ch == 'y' && t.count <= 2)
                    appendPadded(out, c.year % 100, 2);
                else
                    appendPadded(out, c.year, 4);
                break;
            case 'b': {
                const long long y = c.year + 543;
                appendPadded(out, t.count <= 2 ? y % 100 : y, t.count <= 2 ? 2 : 4);
                break;
            }
            case 'm':
                if (t.count <= 2)
                    appendPadded(out, c.month, t.count);
                else if (t.count == 3)
                    out.append(kMonthNames[c.month - 1], 3);
                else if (t.count == 5)
                    out += kMonthNames[c.month - 1][0];
                else
                    out += kMonthNames[c.month - 1];
                break;
            case 'd':
                if (t.count <= 2)
                    appendPadded(out, c.day, t.count);
                else
                    out.append(kDayNames[c.weekday],
                               t.count == 3 ? 3 : std::char_traits<char>::length(kDayNames[c.weekday]));
                break;
            case 'h': {
                int h = hour;
                if (s.twelveHour)
                    h = h % 12 == 0 ? 12 : h % 12;
                appendPadded(out, h, t.count);
                break;
            }
            case 'n': appendPadded(out, secs / 60 % 60, t.count); break;
            case 's': appendPadded(out, secs % 60, t.count); break;
            default: break;  // g: en-US has no era names
            }
            break;
        case Tok::Elapsed: {
            const long long v = t.ch == 'h' ? totalSecs / 3600 : t.ch == 'm' ? totalSecs / 60 : totalSecs;
            appendPadded(out, v, t.count);
            break;
        }
        case Tok::SubSec: {
            std::string digits;
            appendPadded(digits, sub, s.subSecDigits);
            out += '.';
            out.append(digits, 0, static_cast<size_t>(t.count));
            break;
        }
        case Tok::AmPm:
            if (t.ch == 'A')
                out += hour < 12 ? "AM" : "PM";
            else
                out += hour < 12 ? t.text[0] : t.text[1];
            break;
        default: break;
        }
    }
    return out;
}

}  // namespace tonalith::numfmt::detail
