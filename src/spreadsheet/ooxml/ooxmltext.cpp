/*
 * Parses the small text forms of SpreadsheetML: A1-style references and ranges, decimal numbers,
 * ISO 8601 dates and times, and _xHHHH_ escapes. ParseCellReference and ParseCellRange build on
 * ParseCellPlace, which reads letters and then digits, each optionally after a dollar sign.
 * ParseNumber tries an exact fast path before std::from_chars. IsoDateToSerial counts days from
 * 1970 and shifts them to Excel's serial numbering. DecodeEscapes rewrites a string in place and
 * joins surrogate pairs into one UTF-8 character; no function keeps state between calls.
 */
#include "spreadsheet/ooxml/ooxmltext.h"

#include "common/utf8.h"
#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tonalith::ooxml {

std::optional<CellPosition> ParseCellPlace(std::string_view reference) {
    // Both numbers stop growing one past the sheet's end, so any length of letters and digits
    // is read without overflow.
    size_t at = 0;
    auto skipDollar = [&] {
        if (at < reference.size() && reference[at] == '$')
            ++at;
    };
    skipDollar();
    uint32_t column = 0;
    size_t letters = 0;
    for (; at < reference.size(); ++at, ++letters) {
        char c = reference[at];
        // Letters are folded to upper case, so "ab3" reads the same as "AB3".
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // Letters count in base 26 from 1: "AB" gives 1, then 1 * 26 + 2 = 28, which becomes
        // column 27 after the final subtraction.
        column = std::min(column * 26 + static_cast<uint32_t>(c - 'A' + 1), limits::MaxColumns + 1);
    }
    skipDollar();
    uint32_t row = 0;
    size_t digits = 0;
    for (; at < reference.size(); ++at, ++digits) {
        const char c = reference[at];
        if (c < '0' || c > '9')
            break;
        row = std::min(row * 10 + static_cast<uint32_t>(c - '0'), limits::MaxRows + 1);
    }
    // Rejects trailing bytes ("B3x"), a missing letter or digit part, and row 0 ("A0"), since rows
    // count from 1. With at least one letter and a nonzero row, neither subtraction below can
    // wrap.
    if (at != reference.size() || letters == 0 || digits == 0 || row == 0)
        return std::nullopt;
    return CellPosition{row - 1, column - 1};
}

std::optional<CellPosition> ParseCellReference(std::string_view reference) {
    const auto place = ParseCellPlace(reference);
    // A place past the sheet's end is clamped to exactly MaxRows or MaxColumns, so this single
    // comparison rejects it.
    if (!place || place->row >= limits::MaxRows || place->column >= limits::MaxColumns)
        return std::nullopt;
    return place;
}

std::optional<CellArea> ParseCellRange(std::string_view range) {
    const size_t colon = range.find(':');
    const auto first = ParseCellReference(range.substr(0, colon));
    // Without a colon the one cell is both corners. "A1:" fails because its empty second half is
    // not a reference.
    const auto last = colon == std::string_view::npos ? first : ParseCellReference(range.substr(colon + 1));
    if (!first || !last)
        return std::nullopt;
    CellArea area{first->row, first->column, last->row, last->column};
    // Corners may come in any order: "C2:A1" becomes rows 0 to 1 and columns 0 to 2.
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    return area;
}

namespace {

// Each power up to 1e15 is an exact double, and the 15-digit limit keeps the index within this
// table.
constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Nearly every value in a sheet is a short plain decimal ("40123", "-17.25"): read as a whole
// number m and k decimals, it is m / 10^k, both exact doubles, so the one rounding of the
// division gives the double from_chars would, at a fraction of the cost. Anything else
// (more than 15 digits, an exponent, stray bytes) is left to from_chars.
std::optional<double> ShortDecimal(std::string_view text) {
    size_t at = 0;
    const bool minus = !text.empty() && text[0] == '-';
    if (minus)
        ++at;
    uint64_t whole = 0;
    int digits = 0;
    int decimals = -1;  // none until the point
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            // At most 15 digits keeps the whole number below 10^15, well inside the 2^53 range
            // that doubles hold exactly.
            if (++digits > 15)
                return std::nullopt;
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    // A lone "-" or "." has no digits and is left to from_chars, which rejects it as well.
    if (digits == 0)
        return std::nullopt;
    // "-17.25" gives whole 1725 and 2 decimals, so 1725 / 100 = 17.25, then negated. "5." has 0
    // decimals and divides by 1.
    const double value = static_cast<double>(whole) / PowersOfTen[decimals > 0 ? decimals : 0];
    return minus ? -value : value;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    // ASCII whitespace is trimmed from both ends, and one leading '+' is dropped because
    // from_chars does not accept it.
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (const auto quick = ShortDecimal(text))
        return quick;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed. "inf", "nan" and out-of-range values are refused, so only
    // finite numbers come back.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, so a leap day falls at the end of its year. A 400-year era
    // always holds 146097 days.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Day of the year from 1 March: March gives (0 + 2) / 5 = 0, and April gives (153 + 2) / 5 =
    // 31.
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts the count so that 1970-01-01 is day 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly count digits and consumes them only on success. On failure text is unchanged, but
// value may hold a partial number.
bool readDigits(std::string_view& text, size_t count, int& value) {
    if (text.size() < count)
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> parseTime(std::string_view text) {
    int hour = 0, minute = 0, second = 0;
    // Hours and minutes are required. Seconds are optional, and their fraction may have any number
    // of digits.
    if (!readDigits(text, 2, hour) || !expect(text, ':') || !readDigits(text, 2, minute))
        return std::nullopt;
    double fraction = 0;
    if (expect(text, ':')) {
        if (!readDigits(text, 2, second))
            return std::nullopt;
        if (!text.empty() && text.front() == '.') {
            text.remove_prefix(1);
            double scale = 0.1;
            while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
                fraction += (text.front() - '0') * scale;
                scale /= 10;
                text.remove_prefix(1);
            }
        }
    }
    // A zone ("Z", "+01:00") is ignored: Excel keeps wall-clock time.
    if (!text.empty() && text.front() != 'Z' && text.front() != '+' && text.front() != '-')
        return std::nullopt;
    // The bounds let hour 24 and second 60 through, so "24:00:00" gives exactly 1.0.
    if (hour > 24 || minute > 59 || second > 60)
        return std::nullopt;
    // "10:30:00" gives (36000 + 1800) / 86400 = 0.4375 of a day.
    return (hour * 3600.0 + minute * 60.0 + second + fraction) / 86400.0;
}

}  // namespace

std::optional<double> IsoDateToSerial(std::string_view text, bool date1904) {
    // A time alone ("10:30:00", or "T10:30" below) is just a fraction of a day, with no date part.
    if (text.size() >= 3 && text[2] == ':')
        return parseTime(text);
    if (!text.empty() && text.front() == 'T')
        return parseTime(text.substr(1));
    int year = 0, month = 0, day = 0;
    if (!readDigits(text, 4, year) || !expect(text, '-') || !readDigits(text, 2, month) || !expect(text, '-') ||
        !readDigits(text, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    double time = 0;
    if (expect(text, 'T')) {
        const auto parsed = parseTime(text);
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    } else if (!text.empty()) {
        return std::nullopt;
    }
    // Serial 1 is 1900-01-01 and Excel counts a 29 February 1900 that never was, so from
    // 1900-03-01 on the serial is the day count from 1899-12-30.
    int64_t serial =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - daysFromCivil(1899, 12, 30);
    // 1900-03-01 is 61 days after 1899-12-30 and keeps 61. 1900-02-28 is 60 days after it and
    // becomes 59, and 1900-01-01 becomes 1.
    if (serial < 61)
        --serial;
    // 1462 is the distance between the two systems' day zeros. 2024-01-15 is 45306 in the 1900
    // system and 43844 in the 1904 one.
    if (date1904)
        serial -= 1462;
    return static_cast<double>(serial) + time;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an escape starting at text[at], or -1.
int escapeAt(const std::string& text, size_t at) {
    // An escape is exactly seven bytes, "_x" plus four hex digits plus "_". For example, "_x0041_"
    // gives 0x41.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

void DecodeEscapes(std::string& text) {
    // Text without "_x" is returned untouched, with no copy.
    if (text.find("_x") == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const int unit = escapeAt(text, at);
        if (unit < 0) {
            // Bytes outside escapes are copied as they are, so UTF-8 already in the text passes
            // through unchanged.
            out.push_back(text[at++]);
            continue;
        }
        at += 7;
        // An "_x005F_" that is not followed by another escape falls through and becomes a plain
        // underscore.
        if (unit == 0x5F && escapeAt(text, at) >= 0) {
            // "_x005F_" before another escape keeps that escape as literal text.
            out.append(text, at, 7);
            at += 7;
            continue;
        }
        uint32_t code = static_cast<uint32_t>(unit);
        // A high surrogate joins a following low-surrogate escape. "_xD83D__xDE00_" gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const int low = escapeAt(text, at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
                at += 7;
            } else {
                // The next escape is consumed only when it completes the pair. Otherwise it is
                // decoded on its own pass, and the lone high surrogate becomes U+FFFD.
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    text.swap(out);
}

}  // namespace tonalith::ooxml
