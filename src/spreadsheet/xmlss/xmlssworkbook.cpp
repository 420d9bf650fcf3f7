/*
 * Reads an Excel XML Spreadsheet 2003 part into held sheets with one streaming handler.
 * SpreadsheetHandler records Style elements as parent links and number formats. Within each
 * Worksheet it tracks the current row and column from ss:Index, ss:Span and ss:MergeAcross and
 * gathers each Data element's text. At the cell's end it converts that text by type and hands it
 * to a CellSink. Every sheet's name and hidden flag are kept, but cells only for the wanted sheet,
 * or for all when none is wanted. Formats are resolved per style ID on first use and cached, so a
 * Style that appears after its ID was first used has no effect.
 */
#include "spreadsheet/xmlss/xmlssworkbook.h"

#include "spreadsheet/cellsink.h"
#include "spreadsheet/displaytext.h"
#include "spreadsheet/heldsheets.h"
#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace tonalith {
namespace xmlss {

// Named formats are matched ignoring ASCII case, so "short date" works like "Short Date". Any
// other string is taken as a format code already and returned unchanged.
std::string FormatCode(std::string_view format) {
    struct Named {
        std::string_view name;
        std::string_view code;
    };
    // The names Excel writes for the formats of its Format dialog's older categories, with the
    // code each shows as in Excel (Windows, en-US).
    static constexpr Named named[] = {
        {"General", "General"},
        {"General Number", "General"},
        {"General Date", "m/d/yyyy h:mm"},
        {"Long Date", "dddd, mmmm d, yyyy"},
        {"Medium Date", "d-mmm-yy"},
        {"Short Date", "m/d/yyyy"},
        {"Long Time", "h:mm:ss AM/PM"},
        {"Medium Time", "h:mm AM/PM"},
        {"Short Time", "h:mm"},
        {"Currency", "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
        {"Euro Currency", "[$\xE2\x82\xAC-2]\\ #,##0.00"},
        {"Fixed", "0.00"},
        {"Standard", "#,##0.00"},
        {"Percent", "0.00%"},
        {"Scientific", "0.00E+00"},
        // Zero shows the second word, anything else the first; text is left as it is.
        {"Yes/No", "\"Yes\";\"Yes\";\"No\""},
        {"True/False", "\"True\";\"True\";\"False\""},
        {"On/Off", "\"On\";\"On\";\"Off\""},
    };
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const Named& entry : named)
        if (same(format, entry.name))
            return std::string(entry.code);
    return std::string(format);
}

}  // namespace xmlss

namespace {

// A Boolean cell as Excel shows it; anything but these four words as written.
std::string_view shownBoolean(std::string_view text) {
    // Only the exact spellings 1, true, 0 and false become the shown Boolean words; "TRUE" or
    // "yes" pass through as written.
    if (text == "1" || text == "true")
        return BooleanText(true);
    if (text == "0" || text == "false")
        return BooleanText(false);
    return text;
}

// ss:Index and friends: a whole number from 1 (one too large to hold stays the largest),
// else nothing.
std::optional<uint64_t> positiveNumber(const char* text) {
    // Example: "3" gives 3; "0", "-1", "" and "3x" give nothing; a run of digits too large for 64
    // bits gives UINT64_MAX, which callers clamp to the sheet's edge instead of refusing.
    if (!text)
        return std::nullopt;
    uint64_t value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (end != view.data() + view.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return UINT64_MAX;
    if (error != std::errc() || value == 0)
        return std::nullopt;
    return value;
}

// ss:MergeAcross, ss:Span: how many more rows or columns, from 0 (anything that is no whole
// number counts as 0), at most cap.
uint32_t countFromZero(const char* text, uint32_t cap) {
    // Example: "2" gives 2; "" or "x" gives 0; a number too large for 64 bits gives cap; 5000 with
    // a cap of 1000 gives 1000.
    if (!text)
        return 0;
    uint64_t value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error == std::errc::result_out_of_range)
        return cap;
    if (error != std::errc() || end != view.data() + view.size())
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(value, cap));
}

// One Style element: parent holds its Parent ID, empty when it has none. code is set only when the
// style has a NumberFormat, so formatOf can tell an inherited format from a General stated
// outright.
struct Style {
    std::string parent;
    std::optional<std::string> code;  // from its NumberFormat, when it has one
};

// Nesting is tracked with counters and flags, not a stack. m_skip counts depth inside a Comment or
// PhoneticText, m_inData swallows markup within Data, and m_collect points at the string that text
// goes to.
class SpreadsheetHandler : public XmlHandler {
public:
    SpreadsheetHandler(std::optional<size_t> wanted, const QString& path, const std::string& part)
        : m_wanted(wanted), m_path(path), m_part(part) {}

    // Every Worksheet seen, in document order, collected or not; the newest entry is the sheet
    // being read.
    std::vector<SheetInfo> sheets;
    std::vector<SheetTextBuilder> builders;  // one per sheet, or only the wanted one

    // The tests run in order: skipped subtrees first, then markup inside Data, then styles and
    // workbook-wide elements, and the sheet's own elements only inside a Worksheet. A NumberFormat
    // outside an open Style is ignored.
    void startElement(std::string_view name, const char** attributes) override {
        if (m_skip > 0) {
            ++m_skip;
            return;
        }
        if (m_inData) {
            return;  // formatting of rich text (html:B, html:Font, ...): only its text counts
        }
        if (name == "Style") {
            const char* id = Attribute(attributes, "ID");
            m_style = id ? id : "";
            const char* parent = Attribute(attributes, "Parent");
            m_styles[m_style].parent = parent ? parent : "";
        } else if (name == "NumberFormat" && !m_style.empty()) {
            const char* format = Attribute(attributes, "Format");
            // A NumberFormat without a Format attribute stands for General.
            m_styles[m_style].code = xmlss::FormatCode(format ? format : "General");
        } else if (name == "Date1904") {
            m_date1904 = true;
        } else if (name == "Worksheet") {
            startWorksheet(attributes);
        } else if (!m_inWorksheet) {
            return;
        } else if (name == "Visible") {
            m_collect = &m_visible;
            m_visible.clear();
        } else if (name == "Column") {
            column(attributes);
        } else if (name == "Row") {
            startRow(attributes);
        } else if (name == "Cell") {
            startCell(attributes);
        } else if (name == "Data" && m_inCell) {
            const char* type = Attribute(attributes, "Type");
            m_type = type ? type : "";
            m_inData = true;
            m_collect = &m_text;
        } else if (name == "Comment" || name == "PhoneticText") {
            m_skip = 1;  // a note's text, or the reading aid over East Asian text
        }
    }

    // Data's end is tested before the m_inData guard so that it closes the text; other ends inside
    // Data belong to rich-text markup. Inside a skipped subtree an end only lowers the depth,
    // which reaches 0 at the Comment's or PhoneticText's own end.
    void endElement(std::string_view name) override {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (name == "Data" && m_inData) {
            m_inData = false;
            m_collect = nullptr;
        } else if (m_inData) {
            return;
        } else if (name == "Style") {
            m_style.clear();
        } else if (name == "Visible") {
            m_collect = nullptr;
            if (!sheets.empty() && (m_visible == "SheetHidden" || m_visible == "SheetVeryHidden"))
                sheets.back().hidden = true;
        } else if (name == "Cell" && m_inCell) {
            endCell();
        } else if (name == "Row") {
            endRow();
        } else if (name == "Worksheet") {
            // Only a collected sheet has a sink to finish. m_sink is reset either way, so cells of
            // a later sheet that is not collected find none.
            if (collecting())
                m_sink->finish();
            m_sink.reset();
            m_inWorksheet = false;
        }
    }

    // Text is kept only while m_collect points at the open Data or Visible element; white space
    // between cells is dropped.
    void text(const char* data, size_t size) override {
        if (m_collect && m_skip == 0)
            AppendCapped(*m_collect, std::string_view(data, size));
    }

private:
    [[noreturn]] void damaged(const QString& what) {
        throw DamagedWorkbook(m_path, QStringLiteral("%1 in %2").arg(what, QString::fromStdString(m_part)));
    }

    // True for every sheet when none is wanted; otherwise only when the newest sheet's index
    // equals m_wanted.
    bool collecting() const { return !m_wanted || *m_wanted == sheets.size() - 1; }

    // Row and column-style state restarts for each sheet. The limit is checked before the new
    // sheet is added, so sheets never holds more than MaxSheets. Before the new builder is added,
    // the previous builder's cell and text totals are added to the running totals, which the new
    // sink receives.
    void startWorksheet(const char** attributes) {
        m_inWorksheet = true;
        m_row = 0;
        m_columnStyles.clear();
        m_nextStyleColumn = 0;
        SheetInfo info;
        const char* name = Attribute(attributes, "Name");
        info.name = name ? name : "";
        if (sheets.size() >= limits::MaxSheets)
            throw TooManySheets(m_path);
        sheets.push_back(std::move(info));
        if (collecting()) {
            if (!builders.empty()) {
                m_cellsBefore += builders.back().cellCount();
                m_textBefore += builders.back().textBytes();
            }
            builders.emplace_back();
            m_sink.emplace(builders.back(), m_path);
            // Every sheet is held until it is read, so the whole workbook keeps to a budget.
            m_sink->heldAfter(m_cellsBefore, m_textBefore);
        }
    }

    // <Column ss:Index ss:Span ss:StyleID>: the style of cells in those columns that have
    // none of their own and lie in rows without one.
    void column(const char** attributes) {
        // A Column without Index continues after the previous Column's last column. Example: Index
        // 3 with Span 2 covers zero-based columns 2 to 4, and the next Column without Index starts
        // at 5. No column at or past MaxColumns gets an entry.
        uint64_t first = m_nextStyleColumn;
        if (const auto index = positiveNumber(Attribute(attributes, "Index")))
            first = *index - 1;
        first = std::min<uint64_t>(first, limits::MaxColumns);
        const uint64_t last = first + countFromZero(Attribute(attributes, "Span"), limits::MaxColumns);
        // A style past the last column holds no text: nothing is lost by passing it over.
        if (const char* style = Attribute(attributes, "StyleID"))
            for (uint64_t c = first; c <= last && c < limits::MaxColumns; ++c)
                m_columnStyles[static_cast<uint32_t>(c)] = style;
        m_nextStyleColumn = last + 1;
    }

    void startRow(const char** attributes) {
        // An Index that is no positive whole number fails the read. Without Index the row
        // continues where endRow left m_row, and the column restarts at 0 in every row.
        if (const char* index = Attribute(attributes, "Index")) {
            const auto number = positiveNumber(index);
            if (!number)
                damaged(QStringLiteral("the row number \"%1\" is out of range").arg(QString::fromUtf8(index)));
            // Rows and cells past the sheet's last row or column are kept at its edge until
            // they turn out to show text, which is then told, not left out.
            m_row = static_cast<uint32_t>(std::min<uint64_t>(*number - 1, limits::MaxRows));
        }
        // Span n on a row stands for n more rows like it; endRow skips past them.
        m_rowSpan = countFromZero(Attribute(attributes, "Span"), limits::MaxRows);
        const char* style = Attribute(attributes, "StyleID");
        m_rowStyle = style ? style : "";
        m_column = 0;
    }

    void endRow() {
        // Example: a row at index 4 with Span 2 covers 4 to 6, so the next row is 7. The sum is
        // taken in 64 bits and clamped to MaxRows, so a huge span cannot wrap.
        const uint64_t next = uint64_t{m_row} + m_rowSpan + 1;
        m_row = static_cast<uint32_t>(std::min<uint64_t>(next, limits::MaxRows));
    }

    void startCell(const char** attributes) {
        // A Cell with Index jumps to that column; otherwise it takes m_column, which the previous
        // cell moved past its merge.
        if (const char* index = Attribute(attributes, "Index")) {
            const auto number = positiveNumber(index);
            if (!number)
                damaged(QStringLiteral("the column number \"%1\" is out of range").arg(QString::fromUtf8(index)));
            m_column = static_cast<uint32_t>(std::min<uint64_t>(*number - 1, limits::MaxColumns));
        }
        const uint32_t across = countFromZero(Attribute(attributes, "MergeAcross"), limits::MaxColumns);
        const uint32_t down = countFromZero(Attribute(attributes, "MergeDown"), limits::MaxRows);
        // A merge is recorded only for a cell that starts inside the sheet while a sink exists,
        // and is clipped to the last row and column. Example: MergeAcross 2 at column 5 covers
        // columns 5 to 7, and the next cell without Index lands at 8.
        if ((across > 0 || down > 0) && m_row < limits::MaxRows && m_column < limits::MaxColumns && m_sink) {
            CellArea area;
            area.firstRow = m_row;
            area.firstColumn = m_column;
            area.lastRow = std::min<uint32_t>(m_row + down, limits::MaxRows - 1);
            area.lastColumn = std::min<uint32_t>(m_column + across, limits::MaxColumns - 1);
            m_sink->addMerge(area, m_part);
        }
        const char* style = Attribute(attributes, "StyleID");
        m_cellStyle = style ? style : "";
        m_cellColumn = m_column;
        m_column = std::min<uint32_t>(m_column + across + 1, limits::MaxColumns);
        m_inCell = true;
        m_type.clear();
        m_text.clear();
    }

    // Every collected cell is noted at its position, even with no Data. Number or DateTime text
    // that parses is shown as a number through the cell's format; text that fails to parse is
    // shown as written. Boolean goes through shownBoolean. Any other type, String included, passes
    // through the format only when that format changes text.
    void endCell() {
        m_inCell = false;
        if (!collecting())
            return;
        CellSink& sink = *m_sink;
        sink.note(m_row, m_cellColumn);
        // A cell without Data, or whose Data has no Type, shows nothing.
        if (m_type.empty())
            return;
        const CellFormat& format = formatOf(styleOfCell());
        std::optional<double> number;
        if (m_type == "Number")
            number = ooxml::ParseNumber(m_text);
        else if (m_type == "DateTime")
            number = ooxml::IsoDateToSerial(m_text, m_date1904);
        if (number)
            sink.showNumber(m_row, m_cellColumn, *number, format, m_date1904);
        else if (m_type == "Boolean")
            sink.show(m_row, m_cellColumn, shownBoolean(m_text));
        else if (m_type == "Number" || m_type == "DateTime" || m_type == "Error")
            sink.show(m_row, m_cellColumn, m_text);  // as written
        else
            sink.show(m_row, m_cellColumn, format.changesText() ? format.text(m_text) : m_text);
    }

    // The cell's own StyleID wins, then the row's, then its column's, then the style named
    // Default. The returned reference stays valid, as it points at a member or a static.
    const std::string& styleOfCell() const {
        static const std::string fallback = "Default";
        if (!m_cellStyle.empty())
            return m_cellStyle;
        if (!m_rowStyle.empty())
            return m_rowStyle;
        if (auto it = m_columnStyles.find(m_cellColumn); it != m_columnStyles.end())
            return it->second;
        return fallback;
    }

    // The format of a style: its own NumberFormat, else its parent's, else General.
    const CellFormat& formatOf(const std::string& id) {
        // Results are cached per ID, IDs missing from m_styles included, which get General.
        // Example: s2 with parent s1, which has Short Date, caches m/d/yyyy for s2. References
        // into the cache stay valid, because inserting into a std::map never moves its elements.
        if (auto it = m_formats.find(id); it != m_formats.end())
            return it->second;
        std::string code = "General";
        std::string at = id;
        for (int depth = 0; depth < 64; ++depth) {  // a loop of parents ends here
            auto style = m_styles.find(at);
            if (style == m_styles.end())
                break;
            if (style->second.code) {
                code = *style->second.code;
                break;
            }
            at = style->second.parent;
        }
        return m_formats.emplace(id, CellFormat(code)).first->second;
    }

    std::optional<size_t> m_wanted;
    const QString& m_path;
    const std::string& m_part;
    int m_skip = 0;

    std::map<std::string, Style> m_styles;
    std::map<std::string, CellFormat> m_formats;
    std::string m_style;  // the Style element open now
    bool m_date1904 = false;

    bool m_inWorksheet = false;
    uint64_t m_cellsBefore = 0;
    uint64_t m_textBefore = 0;
    // Maps column index to StyleID for the current sheet; cleared at each Worksheet.
    std::map<uint32_t, std::string> m_columnStyles;
    uint64_t m_nextStyleColumn = 0;
    std::optional<CellSink> m_sink;  // the sheet being collected
    std::string m_visible;

    uint32_t m_row = 0;
    uint32_t m_rowSpan = 0;
    std::string m_rowStyle;
    uint32_t m_column = 0;

    bool m_inCell = false;
    bool m_inData = false;
    uint32_t m_cellColumn = 0;
    std::string m_cellStyle;
    std::string m_type;
    std::string m_text;
    // Points at m_text or m_visible while their element is open, else nullptr.
    std::string* m_collect = nullptr;
};

// Parses the part once and moves out the sheet list and the builders. With a wanted index, sheets
// still lists every sheet while builders holds at most that one.
HeldSheets readSpreadsheet(Package& package, const std::string& part, std::optional<size_t> wanted) {
    SpreadsheetHandler handler(wanted, package.path(), part);
    ParseXmlPart(package, part, handler);
    return {std::move(handler.sheets), std::move(handler.builders)};
}

}  // namespace

// OpenHeldSheets is given readSpreadsheet as the function that reads the part, with or without a
// wanted sheet index.
std::unique_ptr<WorkbookReader> OpenXmlSpreadsheet(std::unique_ptr<Package> package, const std::string& part) {
    return OpenHeldSheets(std::move(package), part, readSpreadsheet);
}

}  // namespace tonalith
