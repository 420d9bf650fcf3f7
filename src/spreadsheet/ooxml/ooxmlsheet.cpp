// One worksheet part, streamed: each cell's displayed text goes to the builder as soon as its
// element ends, so a sheet never sits in memory as XML or as a tree.
#include "spreadsheet/ooxml/ooxmlsheet.h"
#include "spreadsheet/cellsink.h"
#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>
#include <charconv>

namespace tonalith::ooxml {
namespace {

// The kinds of cell named by the t attribute of c. endCell and storedValue each read a kind's
// value text in their own way.
enum class CellType { Number, Shared, FormulaString, Inline, Boolean, Error, Date };

// A missing t attribute, and any value not listed here, both read as a number.
CellType cellType(const char* t) {
    if (!t)
        return CellType::Number;
    const std::string_view type(t);
    if (type == "s")
        return CellType::Shared;
    if (type == "str")
        return CellType::FormulaString;
    if (type == "inlineStr")
        return CellType::Inline;
    if (type == "b")
        return CellType::Boolean;
    if (type == "e")
        return CellType::Error;
    if (type == "d")
        return CellType::Date;
    return CellType::Number;
}

// Strips spaces, tabs, carriage returns and line feeds from both ends, and leaves other whitespace
// in place.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Outside sheetData, only the used range, merged areas and the start of sheetData matter. Inside
// it, row and c elements set positions, and the elements within a cell choose, through m_collect,
// which buffer gets the text that follows. One handler serves every cell, so startCell resets all
// per-cell state.
class WorksheetHandler : public XmlHandler {
public:
    WorksheetHandler(const WorkbookContext& context, CellSink& out, const QString& path, const std::string& part)
        : m_context(context), m_out(out), m_path(path), m_part(part) {}

    void startElement(std::string_view name, const char** attributes) override {
        if (!m_inSheetData) {
            if (name == "sheetData")
                m_inSheetData = true;
            else if (name == "mergeCell")
                addMerge(Attribute(attributes, "ref"));
            else if (name == "dimension")
                setUsedRange(Attribute(attributes, "ref"));
            return;
        }
        // A c start is checked before the in-cell test, so it always resets the cell state, even
        // when the previous cell never closed.
        if (name == "c") {
            startCell(attributes);
        } else if (!m_inCell) {
            if (name == "row")
                startRow(attributes);
        } else if (name == "v") {
            m_collect = &m_value;
        } else if (name == "f") {
            startFormula(attributes);
        } else if (name == "is") {
            m_inInline = true;
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t" && m_inInline && m_phonetic == 0) {
            m_collect = &m_inline;
        }
    }

    void endElement(std::string_view name) override {
        if (!m_inSheetData)
            return;
        // Ending any of these stops collection, whichever buffer m_collect pointed at.
        if (name == "v" || name == "t" || name == "f") {
            m_collect = nullptr;
        } else if (name == "rPh") {
            m_phonetic = m_phonetic > 0 ? m_phonetic - 1 : 0;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "c" && m_inCell) {
            endCell();
        } else if (name == "sheetData") {
            m_inSheetData = false;
        }
    }

    void text(const char* data, size_t size) override {
        if (m_collect)
            AppendCapped(*m_collect, std::string_view(data, size));
    }

private:
    [[noreturn]] void damaged(const QString& what) {
        throw DamagedWorkbook(m_path, QStringLiteral("%1 in %2").arg(what, QString::fromStdString(m_part)));
    }

    // Rows and cells past the sheet's last row or column are kept apart (at limits::MaxRows,
    // limits::MaxColumns) until they turn out to show text, which is then told, not left out.
    void startRow(const char** attributes) {
        const char* reference = Attribute(attributes, "r");
        if (reference) {
            uint32_t number = 0;
            const std::string_view text(reference);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            // r must be all digits and not 0. A number too large for 32 bits is accepted but
            // pinned at limits::MaxRows. For example, r="5" gives m_row 4 and m_nextRow 5.
            // Rejecting 0 first keeps number - 1 from wrapping.
            if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range) ||
                (error == std::errc() && number == 0))
                damaged(QStringLiteral("the row number \"%1\" is out of range").arg(QString::fromUtf8(reference)));
            m_row = error == std::errc() ? std::min(number - 1, limits::MaxRows) : limits::MaxRows;
        } else {
            // Without r, the row follows the previous one, or is row 0 when it comes first.
            m_row = m_nextRow;
        }
        m_nextRow = std::min(m_row + 1, limits::MaxRows);
        // Each row starts its unreferenced cells again at column 0.
        m_nextColumn = 0;
        // Only formulas care whether a row is hidden (SUBTOTAL 101-111), and only while the
        // workbook is read for them.
        if (formula::WorkbookCalculation* calculation = m_context.calculation;
            calculation && calculation->wantsEveryCell()) {
            const char* hidden = Attribute(attributes, "hidden");
            if (hidden && (std::string_view(hidden) == "1" || std::string_view(hidden) == "true"))
                calculation->hideRow(m_row);
        }
    }

    void startCell(const char** attributes) {
        // One pass over the attributes: this runs for every cell of the sheet.
        const char* reference = nullptr;
        const char* type = nullptr;
        const char* style = nullptr;
        // Attribute names are compared without their namespace prefix.
        for (; attributes[0]; attributes += 2) {
            const std::string_view name = LocalName(attributes[0]);
            if (name == "r")
                reference = attributes[1];
            else if (name == "t")
                type = attributes[1];
            else if (name == "s")
                style = attributes[1];
        }
        // A reference sets both coordinates, so a cell can sit in a different row from its row
        // element.
        if (reference) {
            const auto position = ParseCellPlace(reference);
            if (!position)
                damaged(QStringLiteral("the cell reference \"%1\" is out of range").arg(QString::fromUtf8(reference)));
            m_cellRow = std::min(position->row, limits::MaxRows);
            m_cellColumn = std::min(position->column, limits::MaxColumns);
        } else {
            // Cells without a reference follow the one before them in the same row.
            m_cellRow = m_row;
            m_cellColumn = m_nextColumn;
        }
        // The next column is pinned at limits::MaxColumns, so unreferenced cells past the last
        // column pile up there instead of wrapping.
        m_nextColumn = std::min(m_cellColumn + 1, limits::MaxColumns);
        m_type = cellType(type);
        // An unreadable s leaves the style at 0, because from_chars leaves its output untouched on
        // failure.
        m_style = 0;
        if (style)
            std::from_chars(style, style + std::char_traits<char>::length(style), m_style);
        // Each per-cell field is reset here because any of a cell's child elements may be absent.
        m_value.clear();
        m_inline.clear();
        m_inCell = true;
        m_hasFormula = false;
        m_inInline = false;
        m_phonetic = 0;
        m_collect = nullptr;
    }

    void endCell() {
        m_inCell = false;
        m_collect = nullptr;
        // The position is noted before anything is shown, so the sink hears of a cell even when it
        // shows no text.
        m_out.note(m_cellRow, m_cellColumn);
        // When the workbook is being calculated and the calculation accepts the cell, it takes
        // over and nothing is shown here. Cells for which the sink's beyond is true are never
        // passed to it.
        if (formula::WorkbookCalculation* calculation = m_context.calculation;
            calculation && (m_hasFormula || calculation->wantsEveryCell()) && !m_out.beyond(m_cellRow, m_cellColumn) &&
            calculation->cell(m_cellRow, m_cellColumn, m_style, m_hasFormula ? &m_formula : nullptr, storedValue()))
            return;
        static const CellFormat general;
        // A style index past the formats that were read falls back to a default format.
        const CellFormat& format = m_style < m_context.formats.size() ? m_context.formats[m_style] : general;
        switch (m_type) {
        case CellType::Shared: {
            size_t index = 0;
            // An empty or non-numeric index shows nothing, and an index beyond the table stops the
            // read as damage. Leading digits are enough, so "3x" gives index 3.
            const std::string_view text = trimmed(m_value);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (text.empty() || error != std::errc())
                return;
            if (index >= m_context.strings.size())
                damaged(QLatin1String(MissingSharedString));
            showText(format, m_context.strings.at(index));
            return;
        }
        case CellType::FormulaString:
            DecodeEscapes(m_value);
            showText(format, m_value);
            return;
        case CellType::Inline:
            if (m_inline.empty())
                m_inline.swap(m_value);  // some writers put inline text straight into <v>
            DecodeEscapes(m_inline);
            showText(format, m_inline);
            return;
        case CellType::Boolean: {
            const std::string_view text = trimmed(m_value);
            // The spellings 1, true, 0 and false show as BooleanText, and anything else is shown
            // as stored.
            if (text == "1" || text == "true")
                show(BooleanText(true));
            else if (text == "0" || text == "false")
                show(BooleanText(false));
            else
                show(text);
            return;
        }
        // Error codes are shown as stored, with surrounding whitespace trimmed.
        case CellType::Error: show(trimmed(m_value)); return;
        case CellType::Date:
            // An ISO date becomes a serial number in the workbook's date system (date1904) and is
            // then formatted by the cell's style like any other number. Text that does not parse
            // as an ISO date is shown as it is.
            if (const auto serial = IsoDateToSerial(trimmed(m_value), m_context.date1904))
                showNumber(format, *serial);
            else
                show(trimmed(m_value));
            return;
        case CellType::Number:
            // Only a fully empty value shows nothing. Text that ParseNumber rejects is shown
            // trimmed.
            if (m_value.empty())
                return;
            if (const auto number = ParseNumber(m_value))
                showNumber(format, *number);
            else
                show(trimmed(m_value));
            return;
        }
    }

    void showNumber(const CellFormat& format, double value) {
        m_out.showNumber(m_cellRow, m_cellColumn, value, format, m_context.date1904);
    }

    void startFormula(const char** attributes) {
        m_hasFormula = true;
        m_formula.text.clear();
        const char* type = Attribute(attributes, "t");
        const char* group = Attribute(attributes, "si");
        const char* reference = Attribute(attributes, "ref");
        const std::string_view kind = type ? type : "";
        // A formula counts as shared only when t is shared and an si group is given. An unreadable
        // si leaves the group at 0.
        m_formula.shared = kind == "shared" && group;
        m_formula.group = 0;
        if (m_formula.shared)
            std::from_chars(group, group + std::char_traits<char>::length(group), m_formula.group);
        const auto area = reference ? ParseCellRange(reference) : std::nullopt;
        // spansCells holds for any data table, and for an array formula whose ref covers more than
        // one cell. So ref A1:B2 gives true, while A1:A1 or a missing ref gives false.
        m_formula.spansCells =
            kind == "dataTable" ||
            (kind == "array" && area && (area->firstRow != area->lastRow || area->firstColumn != area->lastColumn));
        // The formula text collects into its own buffer, apart from the stored value in v.
        m_collect = &m_formula.text;
    }

    // The cell's value as the file stores it, for formulas to read; empty when it has none.
    std::optional<formula::Value> storedValue() {
        using formula::Value;
        // Unlike endCell, a shared index past the table yields no value instead of damage, and
        // non-numeric Number text becomes a string value.
        const std::string_view text = trimmed(m_value);
        switch (m_type) {
        case CellType::Shared: {
            size_t index = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (text.empty() || error != std::errc() || index >= m_context.strings.size())
                return std::nullopt;
            return Value::Str(std::string(m_context.strings.at(index)));
        }
        case CellType::FormulaString: {
            std::string decoded = m_value;
            DecodeEscapes(decoded);
            return Value::Str(std::move(decoded));
        }
        case CellType::Inline: {
            // As in endCell, inline text falls back to v, but here a copy is decoded and both
            // buffers are left unchanged.
            std::string decoded = m_inline.empty() ? m_value : m_inline;
            DecodeEscapes(decoded);
            return Value::Str(std::move(decoded));
        }
        case CellType::Boolean:
            if (text.empty())
                return std::nullopt;
            // Any non-empty text other than 1 or true reads as false.
            return Value::Bool(text == "1" || text == "true");
        case CellType::Error:
            if (text.empty())
                return std::nullopt;
            return Value::Err(formula::ErrorFromText(text));
        case CellType::Date:
            if (const auto serial = IsoDateToSerial(text, m_context.date1904))
                return Value::Num(*serial);
            return text.empty() ? std::nullopt : std::optional(Value::Str(std::string(text)));
        case CellType::Number:
            if (text.empty())
                return std::nullopt;
            if (const auto number = ParseNumber(m_value))
                return Value::Num(*number);
            return Value::Str(std::string(text));
        }
        return std::nullopt;
    }

    // Only a format whose changesText is true rewrites the text; otherwise the text goes out
    // unchanged.
    void showText(const CellFormat& format, std::string_view text) {
        if (format.changesText())
            show(format.text(text));
        else
            show(text);
    }

    void show(std::string_view text) { m_out.show(m_cellRow, m_cellColumn, text); }

    // Excel's used range; one it cannot have written is left out, as if there were none.
    void setUsedRange(const char* reference) {
        if (const auto area = reference ? ParseCellRange(reference) : std::nullopt)
            m_out.setUsedRange(*area);
    }

    void addMerge(const char* reference) {
        if (!reference)
            return;
        // A merged area whose ref does not parse is dropped, and each merge passed on carries the
        // part name.
        if (const auto area = ParseCellRange(reference))
            m_out.addMerge(*area, m_part);
    }

    const WorkbookContext& m_context;
    CellSink& m_out;
    const QString& m_path;
    const std::string& m_part;

    // m_row is the current row element's row, and m_cellRow is the current cell's row, which the
    // cell's own reference may move elsewhere.
    bool m_inSheetData = false;
    uint32_t m_row = 0;
    uint32_t m_nextRow = 0;
    uint32_t m_nextColumn = 0;

    bool m_inCell = false;
    uint32_t m_cellRow = 0;
    uint32_t m_cellColumn = 0;
    CellType m_type = CellType::Number;
    size_t m_style = 0;
    bool m_inInline = false;
    bool m_hasFormula = false;
    formula::FormulaSource m_formula;
    int m_phonetic = 0;
    // Points into m_value, m_inline or m_formula.text while a v, t or f element is open, and is
    // null otherwise. It owns nothing.
    std::string* m_collect = nullptr;
    std::string m_value;
    std::string m_inline;
};

}  // namespace

void ReadWorksheet(Package& package, const std::string& partName, const WorkbookContext& context,
                   SheetTextBuilder& out) {
    // The sink wraps the builder for this one sheet. finish runs only after the whole part is
    // parsed, so the used range and merged areas read anywhere in the part are all known to it.
    CellSink sink(out, package.path());
    WorksheetHandler handler(context, sink, package.path(), partName);
    ParseXmlPart(package, partName, handler);
    sink.finish();
}

}  // namespace tonalith::ooxml
