#include "spreadsheet/odf/odfworkbook.h"

#include "spreadsheet/cellsink.h"
#include "spreadsheet/displaytext.h"
#include "spreadsheet/heldsheets.h"
#include "spreadsheet/odf/odfdates.h"
#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

namespace tonalith {
namespace {

constexpr size_t MaxManifestBytes = 16u << 20;

// Counts such as number-rows-repeated, read without trusting them: how many times a row or cell
// stands, from 1 (anything that is no count counts once), at most cap.
uint32_t repeatCountFromOne(const char* text, uint32_t cap) {
    if (!text)
        return 1;
    uint64_t value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error == std::errc::result_out_of_range)
        return cap;
    if (error != std::errc() || value == 0)
        return 1;
    return value > cap ? cap : static_cast<uint32_t>(value);
}

// Elements whose text is not part of what the cell shows: comments, drawings and the
// reading aids over East Asian text.
bool isOutsideCellText(std::string_view name) {
    static const std::set<std::string_view> names = {
        "annotation",      "frame",     "custom-shape",   "rect", "line", "polyline",  "polygon", "path",    "circle",
        "ellipse",         "connector", "control",        "g",    "note", "ruby-text", "shapes",  "measure", "caption",
        "regular-polygon", "forms",     "tracked-changes"};
    return names.count(name) > 0;
}

// What a cell without paragraphs shows: some writers give only the value. Kept as the
// attributes say and rendered only when the cell turns out to have no paragraphs.
struct CellValue {
    // The attribute that holds the value, by type: boolean, date, time, string, any other.
    static constexpr std::string_view ValueNames[] = {"boolean-value", "date-value", "time-value", "string-value",
                                                      "value"};
    std::string type;
    std::string value;
    std::string style;  // its own cell style, if it names one

    // Takes the cell's value and style and returns its number-columns-repeated attribute, in
    // one pass over the attributes, as this runs for every cell of the sheet.
    const char* take(const char** attributes) {
        type.clear();
        value.clear();
        style.clear();
        const char* repeat = nullptr;
        const char* kind = nullptr;
        const char* given[5] = {};  // by ValueNames
        for (; attributes[0]; attributes += 2) {
            const std::string_view name = LocalName(attributes[0]);
            if (name == "number-columns-repeated") {
                if (!repeat)
                    repeat = attributes[1];
            } else if (name == "value-type") {
                if (!kind)
                    kind = attributes[1];
            } else if (name == "style-name") {
                if (style.empty())
                    style = attributes[1];
            } else {
                for (size_t i = 0; i < std::size(ValueNames); ++i)
                    if (name == ValueNames[i] && !given[i])
                        given[i] = attributes[1];
            }
        }
        if (!kind)
            return repeat;
        type = kind;
        const size_t which = type == "boolean" ? 0 : type == "date" ? 1 : type == "time" ? 2 : type == "string" ? 3 : 4;
        if (given[which])
            value = given[which];
        return repeat;
    }

    // Whether a style may make the value a date or time to be said in words.
    bool mayBeMoment() const { return type == "date" || type == "time" || type == "float"; }

    std::string shown() const {
        if (type == "float" || type == "percentage" || type == "currency") {
            const auto number = ooxml::ParseNumber(value);
            return number ? numfmt::formatGeneral(*number) : std::string();
        }
        if (type == "boolean")
            return std::string(BooleanText(value == "true"));
        return value;
    }
};

class ContentHandler : public XmlHandler {
public:
    // wanted: collect the cells of that sheet only (names are gathered for all).
    ContentHandler(std::optional<size_t> wanted, const QString& path, odf::DataStyles& styles)
        : m_wanted(wanted), m_path(path), m_styles(styles) {}

    std::vector<SheetInfo> sheets;
    std::vector<SheetTextBuilder> builders;  // one per sheet, or only the wanted one

    void startElement(std::string_view name, const char** attributes) override {
        if (m_skip > 0) {
            ++m_skip;
            return;
        }
        if (!m_inTable && name != "table")
            m_styles.startElement(name, attributes);
        if (name == "style") {
            m_styleName = Attribute(attributes, "name") ? Attribute(attributes, "name") : "";
        } else if (name == "table-properties") {
            const char* display = Attribute(attributes, "display");
            if (display && std::string_view(display) == "false")
                m_hiddenStyles.insert(m_styleName);
        } else if (name == "table") {
            if (m_inTable) {
                m_skip = 1;  // a table inside a cell is a drawing's, not the sheet's
                return;
            }
            startTable(attributes);
        } else if (name == "null-date") {
            const char* date = Attribute(attributes, "date-value");
            m_nullDate = date ? odf::DateValueDays(date).value_or(0) : 0;
        } else if (!m_inTable) {
            return;
        } else if (name == "table-column") {
            const char* style = Attribute(attributes, "default-cell-style-name");
            m_columnStyles.add(repeatCountFromOne(Attribute(attributes, "number-columns-repeated"), limits::MaxColumns),
                               style ? style : "");
        } else if (name == "table-row") {
            const char* style = Attribute(attributes, "default-cell-style-name");
            m_rowStyle = style ? style : "";
            // One more than the sheet holds keeps a count that runs past its end known as such.
            m_rowRepeat = repeatCountFromOne(Attribute(attributes, "number-rows-repeated"), limits::MaxRows + 1);
            m_column = 0;
            m_rowCells.clear();
            m_rowCellCount = 0;
            m_rowTextBytes = 0;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            m_inCell = true;
            m_cellText.clear();
            m_paragraphs = 0;
            if (name == "covered-table-cell") {
                m_cellRepeat =
                    repeatCountFromOne(Attribute(attributes, "number-columns-repeated"), limits::MaxColumns + 1);
                m_skip = 1;  // a merged area shows its value in its first cell only
                m_inCell = false;
                m_column = saturatingAdd(m_column, m_cellRepeat, limits::MaxColumns);
                return;
            }
            // One more than the sheet holds keeps a count that runs past its end known as such.
            m_cellRepeat = repeatCountFromOne(m_value.take(attributes), limits::MaxColumns + 1);
        } else if (!m_inCell) {
            return;
        } else if (name == "p" || name == "h") {  // first: nearly every cell has one
            if (m_paragraphs++ > 0)
                AppendCapped(m_cellText, "\n");
            ++m_inParagraph;
        } else if (isOutsideCellText(name)) {
            m_skip = 1;
        } else if (m_inParagraph > 0) {
            if (name == "s") {
                const size_t room =
                    limits::MaxCellTextBytes - std::min<size_t>(m_cellText.size(), limits::MaxCellTextBytes);
                m_cellText.append(
                    std::min<size_t>(repeatCountFromOne(Attribute(attributes, "c"), limits::MaxCellTextBytes), room),
                    ' ');
            } else if (name == "tab")
                AppendCapped(m_cellText, "\t");
            else if (name == "line-break")
                AppendCapped(m_cellText, "\n");
        }
    }

    void endElement(std::string_view name) override {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (!m_inTable) {
            m_styles.endElement(name);
            return;
        }
        if (name == "p" || name == "h") {
            m_inParagraph = m_inParagraph > 0 ? m_inParagraph - 1 : 0;
        } else if (name == "table-cell" && m_inCell) {
            endCell();
        } else if (name == "table-row") {
            endRow();
        } else if (name == "table") {
            m_inTable = false;
        }
    }

    void text(const char* data, size_t size) override {
        if (m_skip == 0 && m_inParagraph > 0)
            AppendCapped(m_cellText, std::string_view(data, size));
        else if (!m_inTable)
            m_styles.text(std::string_view(data, size));
    }

private:
    static uint32_t saturatingAdd(uint32_t a, uint32_t b, uint32_t cap) {
        return a >= cap || b >= cap - a ? cap : a + b;
    }

    bool collecting() const { return !m_wanted || *m_wanted == sheets.size() - 1; }

    void startTable(const char** attributes) {
        m_inTable = true;
        m_row = 0;
        m_columnStyles.clear();
        SheetInfo info;
        const char* name = Attribute(attributes, "name");
        info.name = name ? name : "";
        const char* style = Attribute(attributes, "style-name");
        info.hidden = style && m_hiddenStyles.count(style) > 0;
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
        }
    }

    void endCell() {
        m_inCell = false;
        m_inParagraph = 0;
        if (m_paragraphs == 0)
            m_cellText = m_value.shown();
        const std::string& shown = m_cellText;
        if (!shown.empty() && collecting()) {
            // Text at or repeated past the sheet's last row or column would be left out, so it
            // is told. Empty cells and rows repeated past them lose nothing: LibreOffice writes
            // such repeats out to the sheet's end routinely.
            m_sink->checkRun(m_row, m_rowRepeat, m_column, m_cellRepeat);
            // One run for the repeated cell: its text is neither copied per column nor held
            // again by the sheet.
            m_rowTextBytes += shown.size();
            if (m_rowTextBytes > limits::MaxSheetTextBytes)
                throw SheetTooLarge();
            std::string spoken;
            if (m_value.mayBeMoment())
                spoken =
                    odf::SpokenCellDate(m_value.type, m_value.value, m_styles.ofCellStyle(cellStyle()), m_nullDate);
            m_rowCells.push_back(CellRun{m_column, m_cellRepeat, shown, std::move(spoken)});
            m_rowCellCount += m_cellRepeat;
        }
        m_column = saturatingAdd(m_column, m_cellRepeat, limits::MaxColumns);
    }

    void endRow() {
        // Only rows that hold something are written out, however often they repeat; an empty
        // row repeated a million times only moves the row counter.
        if (!m_rowCells.empty() && collecting()) {
            const uint32_t end = saturatingAdd(m_row, m_rowRepeat, limits::MaxRows);
            SheetTextBuilder& out = builders.back();
            // Every sheet is held until it is read, so the whole workbook keeps to a budget,
            // and the cells a repeated row stands for are counted before any is made.
            const uint64_t cells = uint64_t{m_rowCellCount} * (end - m_row);
            if (m_cellsBefore + out.cellCount() + cells > limits::MaxCellsPerWorkbook)
                throw SheetTooLarge();
            for (uint32_t row = m_row; row < end; ++row) {
                if (m_textBefore + out.textBytes() > limits::MaxWorkbookTextBytes)
                    throw SheetTooLarge();
                for (const CellRun& run : m_rowCells)
                    if (run.spoken.empty())
                        out.setCells(row, run.column, run.count, run.text);
                    else
                        showSaid(run, row);
            }
        }
        m_rowCells.clear();
        m_rowCellCount = 0;
        m_rowTextBytes = 0;
        m_row = saturatingAdd(m_row, m_rowRepeat, limits::MaxRows);
    }

    // The cell style of the current cell: its own, else its row's default, else its column's.
    const std::string& cellStyle() const {
        if (!m_value.style.empty())
            return m_value.style;
        if (!m_rowStyle.empty())
            return m_rowStyle;
        return m_columnStyles.at(m_column);
    }

    struct CellRun;
    // A run of cells with a spoken form: each cell is given its text and then how it is said.
    // A repeat in the file costs nothing however many cells it makes, so the spoken forms its
    // copies hold are kept to the workbook's text budget; past it the copies are said as shown.
    void showSaid(const CellRun& run, uint32_t row) {
        SheetTextBuilder& out = builders.back();
        for (uint32_t column = run.column; column < run.column + run.count; ++column) {
            out.setCell(row, column, run.text);
            const bool copy = row != m_row || column != run.column;
            if (copy && m_spokenCopyBytes > limits::MaxWorkbookTextBytes)
                continue;
            m_spokenCopyBytes += copy ? run.spoken.size() + SpokenFormOverhead : 0;
            m_sink->setSpoken(row, column, run.spoken);
        }
    }
    // What holding one spoken form costs beside its text.
    static constexpr uint64_t SpokenFormOverhead = 64;

    std::optional<size_t> m_wanted;
    const QString& m_path;
    odf::DataStyles& m_styles;
    double m_nullDate = 0;  // the day numbers count from, in days from 1899-12-30
    odf::ColumnStyles m_columnStyles;
    std::string m_rowStyle;
    uint64_t m_spokenCopyBytes = 0;
    std::optional<CellSink> m_sink;  // the sheet being collected
    uint64_t m_cellsBefore = 0;      // held by the sheets before the current one
    uint64_t m_textBefore = 0;
    std::set<std::string> m_hiddenStyles;
    std::string m_styleName;
    int m_skip = 0;
    bool m_inTable = false;
    uint32_t m_row = 0;
    uint32_t m_rowRepeat = 1;
    uint32_t m_column = 0;
    uint32_t m_cellRepeat = 1;
    bool m_inCell = false;
    int m_inParagraph = 0;
    int m_paragraphs = 0;
    std::string m_cellText;
    CellValue m_value;
    struct CellRun {
        uint32_t column;
        uint32_t count;
        std::string text;
        std::string spoken;  // how each of its cells is said, when that differs from the text
    };
    std::vector<CellRun> m_rowCells;
    uint64_t m_rowCellCount = 0;  // the cells m_rowCells stands for
    uint64_t m_rowTextBytes = 0;  // the text m_rowCells holds
};

class ManifestHandler : public XmlHandler {
public:
    bool encrypted = false;
    void startElement(std::string_view name, const char**) override {
        if (name == "encryption-data") {
            encrypted = true;
            finished = true;
        }
    }
    void endElement(std::string_view) override {}
};

HeldSheets readContent(Package& package, const std::string& part, std::optional<size_t> wanted) {
    const QString path = package.path();
    odf::DataStyles styles;
    odf::ReadCommonStyles(package, styles);
    ContentHandler handler(wanted, path, styles);
    ParseXmlPart(package, part, handler);
    return {std::move(handler.sheets), std::move(handler.builders)};
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenOdfWorkbook(std::unique_ptr<Package> package) {
    const QString path = package->path();
    if (const auto manifest = package->find("META-INF/manifest.xml")) {
        ManifestHandler handler;
        ParseXmlBytes(package->readAll(*manifest, MaxManifestBytes), path, *manifest, handler);
        if (handler.encrypted)
            throw WorkbookFailure(path, QStringLiteral("it is password-protected."));
    }
    const auto content = package->find("content.xml");
    if (!content)
        throw DamagedWorkbook(path, QStringLiteral("its content part is missing"));
    try {
        return OpenHeldSheets(std::move(package), *content, readContent);
    } catch (const SheetTooLarge&) {
        throw WorkbookFailure(path, QStringLiteral("a sheet in it holds more cells than this program can read."));
    }
}

}  // namespace tonalith
