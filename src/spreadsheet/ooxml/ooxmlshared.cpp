// The workbook-wide parts a sheet needs: shared strings and the number formats of the cell
// styles.
#include "spreadsheet/ooxml/ooxmlshared.h"

#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <charconv>
#include <map>

namespace tonalith::ooxml {

// Each string's start offset is recorded before its bytes are appended, so a string ends at the
// next start or, for the last one, at the buffer's size. Adding "ab" and then "cde" gives the
// buffer "abcde" with starts 0 and 2.
void SharedStrings::add(std::string_view text) {
    m_starts.push_back(m_text.size());
    m_text.append(text);
}

// An index past the table gives an empty view. In the example above, at(0) ends at start 2 and
// gives "ab", while at(1) runs to the buffer's size 5 and gives "cde". The view points into
// m_text, so it holds only until the next add grows the buffer.
std::string_view SharedStrings::at(size_t index) const {
    if (index >= m_starts.size())
        return {};
    const uint64_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return std::string_view(m_text).substr(m_starts[index], end - m_starts[index]);
}

namespace {

// Returns fallback when the text is missing or does not begin with a number. A leading number is
// kept even if other characters follow, so "12px" gives 12.
int parseInt(const char* text, int fallback) {
    if (!text)
        return fallback;
    std::string_view view(text);
    int value = fallback;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() ? value : fallback;
}

// Every t inside one si appends to the same buffer, so the runs of rich text join into one string.
// Each si adds one entry, which keeps entry positions equal to the indexes that cells refer to.
class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(SharedStrings& strings, const QString& path) : m_strings(strings), m_path(path) {}

    void startElement(std::string_view name, const char**) override {
        if (name == "si") {
            m_inItem = true;
            m_buffer.clear();
        } else if (name == "rPh") {
            ++m_phonetic;  // the reading aid above East Asian text is not part of the value
        } else if (name == "t" && m_inItem && m_phonetic == 0) {
            m_collecting = true;
        }
    }
    void endElement(std::string_view name) override {
        if (name == "t") {
            m_collecting = false;
        } else if (name == "rPh") {
            // Clamped at zero, so an unmatched closing rPh cannot drive the count negative and
            // then block all later text.
            m_phonetic = m_phonetic > 0 ? m_phonetic - 1 : 0;
        } else if (name == "si" && m_inItem) {
            // Both caps are checked before each string is added, and the byte cap is measured on
            // the buffer before its escapes are decoded.
            if (m_strings.size() >= limits::MaxSharedStrings ||
                m_strings.bytes() + m_buffer.size() > limits::MaxSharedStringBytes)
                throw WorkbookFailure(m_path, QStringLiteral("it holds more shared strings than any workbook can."));
            // Escapes are decoded once here, so at() returns the final text.
            DecodeEscapes(m_buffer);
            m_strings.add(m_buffer);
            m_inItem = false;
        }
    }
    void text(const char* data, size_t size) override {
        if (m_collecting)
            AppendCapped(m_buffer, std::string_view(data, size));
    }

private:
    SharedStrings& m_strings;
    const QString& m_path;
    std::string m_buffer;
    bool m_inItem = false;
    bool m_collecting = false;
    int m_phonetic = 0;
};

// Only xf entries inside cellXfs are counted, and xf elements elsewhere, such as those in
// cellStyleXfs, are skipped. This keeps each position in cellFormatIds equal to the s index a cell
// carries.
class StylesHandler : public XmlHandler {
public:
    explicit StylesHandler(const QString& path) : m_path(path) {}
    std::map<int, std::string> customCodes;
    std::vector<int> cellFormatIds;  // numFmtId of each cellXfs entry

    void startElement(std::string_view name, const char** attributes) override {
        if (name == "numFmts") {
            m_inNumFmts = true;
        } else if (name == "cellXfs") {
            m_inCellXfs = true;
        } else if (name == "numFmt" && m_inNumFmts) {
            const char* code = Attribute(attributes, "formatCode");
            const int id = parseInt(Attribute(attributes, "numFmtId"), -1);
            // A numFmt without a code or a usable id is ignored, and a repeated id keeps the last
            // code.
            if (code && id >= 0)
                customCodes[id] = code;
        } else if (name == "xf" && m_inCellXfs) {
            if (cellFormatIds.size() >= limits::MaxStyles)
                throw WorkbookFailure(m_path, QStringLiteral("it holds more cell styles than any workbook can."));
            // A missing or unreadable numFmtId counts as 0.
            cellFormatIds.push_back(parseInt(Attribute(attributes, "numFmtId"), 0));
        }
    }
    void endElement(std::string_view name) override {
        if (name == "numFmts")
            m_inNumFmts = false;
        else if (name == "cellXfs")
            m_inCellXfs = false;
    }

private:
    const QString& m_path;
    bool m_inNumFmts = false;
    bool m_inCellXfs = false;
};

}  // namespace

// Ids 0 to 49 are Excel's built-in formats, shown in the en-US form whatever code a file
// repeats for them; other ids name the workbook's own codes, and a few that East Asian
// versions of Excel leave undefined still show as dates.
std::vector<CellFormat> ResolveFormats(const std::map<int, std::string>& customCodes,
                                       const std::vector<int>& formatIds) {
    // byId builds each distinct id's format once and copies it to every style that uses it. With
    // ids 0, 164, 0 and a custom code for 164, two formats are built and three are returned.
    std::map<int, CellFormat> byId;
    std::vector<CellFormat> formats;
    formats.reserve(formatIds.size());
    for (int id : formatIds) {
        auto it = byId.find(id);
        if (it == byId.end()) {
            CellFormat format;
            const std::string builtin = id >= 0 && id <= 49 ? numfmt::builtinCode(id) : std::string();
            // A built-in code wins over a custom one with the same id. An id from 0 to 49 for
            // which builtinCode gives nothing falls through to the custom codes, and then to
            // undefinedIdCode.
            if (!builtin.empty())
                format = CellFormat(builtin);
            else if (auto custom = customCodes.find(id); custom != customCodes.end())
                format = CellFormat(custom->second);
            else
                format = CellFormat(numfmt::undefinedIdCode(id));
            it = byId.emplace(id, std::move(format)).first;
        }
        formats.push_back(it->second);
    }
    return formats;
}

void ReadSharedStrings(Package& package, const std::string& part, SharedStrings& strings) {
    SharedStringsHandler handler(strings, package.path());
    ParseXmlPart(package, part, handler);
}

std::vector<CellFormat> ReadCellFormats(Package& package, const std::string& part) {
    StylesHandler handler(package.path());
    ParseXmlPart(package, part, handler);
    // Formats are resolved only after the whole part is parsed, so numFmts and cellXfs may come in
    // either order.
    return ResolveFormats(handler.customCodes, handler.cellFormatIds);
}

}  // namespace tonalith::ooxml
