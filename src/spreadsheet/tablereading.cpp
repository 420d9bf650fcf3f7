#include "spreadsheet/tablereading.h"

#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tonalith {
namespace {

// An amount in brackets is a negative one ("(1,234.00)", "($12)"). The cleaning for speech
// knows that only of a cell that stands alone in its line, so inside a sentence the amount is
// said with its minus sign.
std::optional<std::string> SaidAsNegative(std::string_view text) {
    text = Trimmed(text);
    if (text.size() < 3 || text.front() != '(' || text.back() != ')')
        return std::nullopt;
    const std::string_view inner = Trimmed(text.substr(1, text.size() - 2));
    if (inner.find_first_of("()-") != std::string_view::npos ||
        inner.find_first_of("0123456789") == std::string_view::npos || !ShowsValue(inner, false))
        return std::nullopt;
    return "-" + std::string(inner);
}

// A line as it reads and as it is said, built side by side. The said one is kept apart only
// from the first piece said otherwise on; until then it is the line itself.
class Said {
public:
    void clear() {
        m_shown.clear();
        m_spoken.clear();
        m_differs = false;
    }
    // Punctuation between the pieces of a sentence.
    void mark(std::string_view text) {
        m_shown.append(text);
        if (m_differs)
            m_spoken.append(text);
        checkLength();
    }
    // A cell's text inside a sentence: on one line, without the spaces around it.
    void piece(std::string_view text, const std::string* spoken) {
        text = Trimmed(text);
        if (spoken)
            return apart(text, Trimmed(*spoken), true);
        const std::optional<std::string> negative = SaidAsNegative(text);
        apart(text, negative ? std::string_view(*negative) : text, true);
    }
    // A cell in a tab-delimited line: quoted when it holds a tab, a quote or a line break.
    void shownCell(size_t tabCount, std::string_view text, const std::string* spoken) {
        tabs(tabCount);
        apart(text, spoken ? std::string_view(*spoken) : text, false);
    }
    void tabs(size_t count) {
        m_shown.append(count, '\t');
        if (m_differs)
            m_spoken.append(count, '\t');
        checkLength();
    }
    // Ends a sentence with a full stop unless it ends with a mark of its own.
    void endSentence() {
        for (std::string* text : {&m_shown, &m_spoken})
            if (!text->empty() && std::string_view(".!?").find(text->back()) == std::string_view::npos)
                text->push_back('.');
    }
    // Sends the line; returns the bytes it takes with its line ending.
    uint64_t send(const std::function<void(std::string_view, const std::string*)>& to) const {
        to(m_shown, m_differs ? &m_spoken : nullptr);
        return m_shown.size() + 1;
    }

private:
    // Text that may be said otherwise than it reads; flat in a sentence, quoted in a line.
    void apart(std::string_view shown, std::string_view spoken, bool flat) {
        const bool same = spoken.data() == shown.data() && spoken.size() == shown.size();
        if (!same && !m_differs) {
            m_spoken = m_shown;
            m_differs = true;
        }
        const auto add = flat ? AppendFlat : AppendQuoted;
        add(m_shown, shown);
        if (m_differs)
            add(m_spoken, spoken);
        checkLength();
    }
    // Plain loops: find_first_of with a set calls memchr once per byte of the text.
    static bool NeedsQuotes(std::string_view text) {
        for (const char c : text)
            if (c == '\t' || c == '"' || c == '\r' || c == '\n')
                return true;
        return false;
    }
    static bool HasLineBreakOrTab(std::string_view text) {
        for (const char c : text)
            if (c == '\t' || c == '\r' || c == '\n')
                return true;
        return false;
    }
    static void AppendFlat(std::string& out, std::string_view text) {
        if (!HasLineBreakOrTab(text))
            return out.append(text), void();
        for (const char c : text)
            out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
    static void AppendQuoted(std::string& out, std::string_view text) {
        if (!NeedsQuotes(text))
            return out.append(text), void();
        out.push_back('"');
        for (const char c : text) {
            if (c == '"')
                out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    // A line is built whole before it is sent; past the limit it is refused, as in the rows.
    void checkLength() const {
        if (std::max(m_shown.size(), m_spoken.size()) > limits::MaxLineBytes)
            throw SheetTooLarge();
    }

    std::string m_shown;
    std::string m_spoken;
    bool m_differs = false;
};

bool Blank(std::string_view text) { return Trimmed(text).empty(); }

// A column heading as it is said before each value under it: "Amount, ".
struct Heading {
    uint32_t firstColumn;
    uint32_t lastColumn;
    std::string label;
};

std::vector<Heading> HeadingsOf(uint32_t row, const std::vector<RowCell>& cells, const std::vector<CellArea>& merged) {
    std::vector<Heading> headings;
    for (const HeadingSpan& span : HeadingSpans(row, cells, merged)) {
        Said label;
        if (!Blank(span.text)) {
            label.piece(span.text, nullptr);
            label.mark(", ");
        }
        std::string text;
        label.send([&](std::string_view line, const std::string*) { text = line; });
        headings.push_back(Heading{span.firstColumn, span.lastColumn, std::move(text)});
    }
    return headings;
}

// "Rent: Amount, $1,200; Share, 76.9%; Note, due on the 1st."
void SayRow(const std::vector<RowCell>& cells, const std::vector<Heading>& headings, Said& said) {
    said.clear();
    const uint32_t firstColumn = headings.empty() ? 0 : headings.front().firstColumn;
    const auto lead = std::find_if(cells.begin(), cells.end(), [&](const RowCell& cell) {
        return cell.column == firstColumn && !Blank(cell.text);
    });
    if (lead != cells.end())
        said.piece(lead->text, lead->spoken);
    bool first = true;
    auto heading = headings.begin();  // the cells come in column order
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
        if (cell == lead || Blank(cell->text))
            continue;
        said.mark(first ? (lead != cells.end() ? ": " : "") : "; ");
        first = false;
        while (heading != headings.end() && heading->lastColumn < cell->column)
            ++heading;
        if (heading != headings.end() && heading->firstColumn <= cell->column)
            said.mark(heading->label);
        said.piece(cell->text, cell->spoken);
    }
    said.endSentence();
}

}  // namespace

std::string SheetNameSentence(size_t index, size_t count, std::string_view name) {
    Said said;
    said.mark("Sheet " + std::to_string(index + 1) + " of " + std::to_string(count));
    if (!Blank(name)) {
        said.mark(": ");
        said.piece(name, nullptr);
    }
    said.endSentence();
    std::string sentence;
    said.send([&](std::string_view line, const std::string*) { sentence = line; });
    return sentence;
}

TableReading::TableReading(const SheetTextBuilder& sheet, std::string nameSentence)
    : m_sheet(sheet), m_nameSentence(std::move(nameSentence)), m_tables(FindTables(sheet)) {}

// Each cell of a table costs at most its heading and four bytes of punctuation more than in its
// line ("Amount, " and "; " for a tab); a title one more byte, the name its own line.
uint64_t TableReading::boundBytes() const {
    uint64_t bytes = m_sheet.writtenBytes();
    if (m_sheet.lineCount() == 0)
        return bytes;
    bytes += m_nameSentence.size() + 1 + m_tables.size();
    if (!m_tables.empty()) {
        size_t longest = 0;
        for (const TableStart& table : m_tables)
            longest = std::max(longest, table.longestHeading);
        bytes += (m_sheet.cellCount() - m_tables.front().cellsAbove) * (uint64_t{longest} + 4);
    }
    return bytes;
}

uint64_t TableReading::writeLines(const std::function<void(std::string_view, const std::string*)>& send) const {
    if (m_sheet.lineCount() == 0)
        return 0;
    Said said;
    said.mark(m_nameSentence);
    uint64_t bytes = said.send(send);
    const uint32_t leftColumn = m_sheet.lineFirstColumn();
    const uint32_t rightColumn = m_sheet.lineLastColumn();
    size_t next = 0;  // the next table to start
    bool inTable = false;
    std::vector<Heading> headings;
    m_sheet.forEachRow([&](uint32_t row, const std::vector<RowCell>& cells) {
        said.clear();
        if (next < m_tables.size() && m_tables[next].titleRow == row) {
            said.piece(cells.front().text, cells.front().spoken);
            said.endSentence();
            bytes += said.send(send);
            return;
        }
        if (next < m_tables.size() && m_tables[next].headingRow == row) {
            headings = HeadingsOf(row, cells, m_sheet.mergedAreas());
            ++next;
            inTable = true;
            return;
        }
        if (inTable) {
            if (std::all_of(cells.begin(), cells.end(), [](const RowCell& cell) { return Blank(cell.text); }))
                return;
            SayRow(cells, headings, said);
            bytes += said.send(send);
            return;
        }
        uint32_t column = leftColumn;
        for (const RowCell& cell : cells) {
            said.shownCell(cell.column - column, cell.text, cell.spoken);
            column = cell.column;
        }
        said.tabs(rightColumn - column);
        bytes += said.send(send);
    });
    return bytes;
}

}  // namespace tonalith
