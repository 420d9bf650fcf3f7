/*
 * Turns OpenDocument cell values into counts of days from 1899-12-30 and says them through a
 * cell's date style. DateValueDays reads an ISO date as a serial and moves serials below 61 up by
 * one day. TimeValueDays adds up an ISO 8601 duration's fields in seconds, then divides by 86400.
 * SpokenCellDate picks one of the two by value type and passes the days to numfmt::spokenDays.
 */
#include "spreadsheet/odf/odfdates.h"

#include "spreadsheet/ooxml/ooxmltext.h"

#include <charconv>

namespace tonalith::odf {

std::optional<double> DateValueDays(std::string_view value) {
    const std::optional<double> serial = ooxml::IsoDateToSerial(value, false);
    if (!serial)
        return std::nullopt;
    // Excel's serials count a 29 February 1900 that never was; before it they are one day short
    // of the plain count.
    return *serial < 61 ? *serial + 1 : *serial;
}

std::optional<double> TimeValueDays(std::string_view value) {
    // A leading minus negates the whole duration: "-PT28H48M" is 103680 seconds, so -1.2 days.
    const bool negative = !value.empty() && value.front() == '-';
    value.remove_prefix(negative ? 1 : 0);
    if (value.empty() || value.front() != 'P')
        return std::nullopt;
    value.remove_prefix(1);
    double seconds = 0;
    bool inTime = false, any = false;
    while (!value.empty()) {
        // Only the first T switches to time units; a second one fails the number parse below.
        if (value.front() == 'T' && !inTime) {
            inTime = true;
            value.remove_prefix(1);
            continue;
        }
        double number = 0;
        const char* end = value.data() + value.size();
        const auto [unit, error] = std::from_chars(value.data(), end, number, std::chars_format::fixed);
        // The test !(number >= 0) turns away a NaN as well as a negative field.
        if (error != std::errc() || unit == end || !(number >= 0))
            return std::nullopt;
        // Before T only D counts, so years, months and weeks give scale 0 and are refused;
        // "P1DT2H" sums to 93600 seconds.
        const double scale = !inTime        ? (*unit == 'D' ? 86400 : 0)
                             : *unit == 'H' ? 3600
                             : *unit == 'M' ? 60
                             : *unit == 'S' ? 1
                                            : 0;
        if (scale == 0)
            return std::nullopt;
        seconds += number * scale;
        any = true;
        value.remove_prefix(static_cast<size_t>(unit + 1 - value.data()));
    }
    // "P" or "PT" alone holds no field and is no duration.
    if (!any)
        return std::nullopt;
    return (negative ? -seconds : seconds) / 86400;
}

std::string SpokenCellDate(std::string_view type, std::string_view value, const DateStyle& style, double nullDate) {
    if (style.kind == DateStyle::Other)
        return {};
    std::optional<double> days;
    if (type == "date") {
        days = DateValueDays(value);
    } else if (type == "time") {
        days = TimeValueDays(value);
    } else if (type == "float" && style.kind == DateStyle::Moment) {
        days = ooxml::ParseNumber(value);
        // A float counts from the document's null date, so it is shifted onto the 1899-12-30
        // count.
        if (days)
            *days += nullDate;
    }
    if (!days)
        return {};
    if (style.kind == DateStyle::Moment)
        return numfmt::spokenDays(*days, style.code);
    // LibreOffice's standard formats in English (United States), which it shows a date or time
    // with when the cell's style names no data style.
    static const numfmt::ParsedCode dateTime = numfmt::parseCode("mm/dd/yy hh:mm AM/PM");
    static const numfmt::ParsedCode time = numfmt::parseCode("hh:mm:ss AM/PM");
    return numfmt::spokenDays(*days, type == "time" ? time : dateTime);
}

}  // namespace tonalith::odf
