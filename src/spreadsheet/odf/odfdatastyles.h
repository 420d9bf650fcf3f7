#pragma once
// The data styles of an OpenDocument spreadsheet (number:date-style, number:time-style, ...) and
// the cell styles that name them, gathered from the style sections as they stream past, so that
// a date or time cell can be said the way its style shows it. A date or time style is kept as
// the number-format code that shows the same parts in the same order ("dd/mm/yyyy" for day,
// month and year), the code the other readers hand to the spoken forms.

#include "spreadsheet/numberformat/numberformat.h"
#include "spreadsheet/package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonalith::odf {

// What a cell style makes of a date or time.
struct DateStyle {
    enum Kind : uint8_t {
        Unstyled,  // no data style: the application's own standard format shows it
        Moment,    // a date or time style, as `code`
        Other,     // a number, text or boolean style, or a date style this program cannot say
    } kind = Unstyled;
    numfmt::ParsedCode code;  // for Moment
};

class DataStyles {
public:
    // The elements and text of a style section (office:styles, office:automatic-styles), in
    // document order; anything else is passed over.
    void startElement(std::string_view name, const char** attributes);
    void endElement(std::string_view name);
    void text(std::string_view text);

    // The style a cell of this cell style (its own, or its parents') shows dates with. Worked
    // out once per name.
    const DateStyle& ofCellStyle(const std::string& name);

private:
    void startDataStyle(std::string_view name, const char** attributes);
    void dataStylePart(std::string_view name, const char** attributes);
    void forgetResolved();
    const DateStyle& remember(const std::string& name, const DateStyle& style);

    struct CellStyle {
        std::string dataStyle;
        std::string parent;
    };
    std::unordered_map<std::string, CellStyle> m_cellStyles;
    // Data styles by name: the code of a date or time style, or nothing for any other.
    std::unordered_map<std::string, std::optional<std::string>> m_dataStyles;
    std::unordered_map<std::string, DateStyle> m_resolved;
    std::string m_lastName;  // the name asked for last, and its style
    const DateStyle* m_last = nullptr;

    // The data style being read.
    std::string m_name;
    std::string m_code;
    bool m_inDataStyle = false;
    bool m_dateOrTime = false;
    bool m_sayable = false;
    bool m_elapsed = false;  // its first unit of time counts past the day (truncate-on-overflow)
    bool m_timeUnitSeen = false;
    char m_lastTimeUnit = 0;        // h, m or s
    bool m_minutesPending = false;  // minutes not after hours, unless seconds follow
    bool m_anyPart = false;         // a day, month, year, weekday or unit of time
    bool m_inText = false;          // in a number:text, whose words the code shows as they are
    std::string m_literal;
};

// Feeds the office:styles section of the package's styles.xml, where the data styles of formats
// chosen by name are kept, apart from the cells (a flat .fods holds them in its one part, and a
// package without styles.xml has nothing to add). Its automatic styles serve the page layout.
void ReadCommonStyles(Package& package, DataStyles& styles);

// The default cell styles of a sheet's columns (table:default-cell-style-name), for the cells
// that name no style of their own.
class ColumnStyles {
public:
    void clear() {
        m_runs.clear();
        m_end = 0;
    }
    // The next `count` columns, in document order.
    void add(uint32_t count, std::string style);
    // Empty for a column without one.
    const std::string& at(uint32_t column) const;

private:
    std::vector<std::pair<uint32_t, std::string>> m_runs;  // by the column each run ends before
    uint32_t m_end = 0;
};

}  // namespace tonalith::odf
