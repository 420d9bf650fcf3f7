/*
 * Opens an OOXML package as a workbook. It finds the workbook part through the package
 * relationships and hands a ".bin" part to the binary reader. Otherwise it reads the XML workbook
 * part with a streaming handler and gives the shared package workbook the XML part readers. The
 * handler collects the sheets in order, the date system, the full-calculation flag and the defined
 * names.
 */
#include "spreadsheet/ooxml/ooxmlworkbook.h"

#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/ooxml/packageworkbook.h"
#include "spreadsheet/ooxml/relationships.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbworkbook.h"
#include "spreadsheet/xml/xmlstream.h"

#include <cstdlib>
#include <string_view>

namespace tonalith {
namespace {

using namespace ooxml;

// Caps on the bytes read for the workbook part and on the number of defined names kept. Names past
// the cap are ignored.
constexpr size_t MaxSmallPartBytes = 64u << 20;  // relationships, workbook part
constexpr size_t MaxDefinedNames = 1u << 16;

// Only "1" or "true" count. An absent attribute (null) is false.
bool isTrue(const char* text) { return text && (std::string_view(text) == "1" || std::string_view(text) == "true"); }

class WorkbookPartHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    bool fullCalcOnLoad = false;
    std::vector<formula::DefinedName> definedNames;

    // Only children of the root count: extensions repeat names such as workbookPr (x14's, with
    // no date system of its own) further down.
    void startElement(std::string_view name, const char** attributes) override {
        // The depth is taken before the increment: the root element is depth 0, so depth 1 means a
        // direct child of the root.
        const int depth = m_depth++;
        if (name == "sheets" && depth == 1) {
            m_inSheets = true;
        } else if (name == "sheet" && m_inSheets) {
            const char* sheetName = Attribute(attributes, "name");
            const char* state = Attribute(attributes, "state");
            const char* id = Attribute(attributes, "id");
            SheetEntry entry;
            entry.info.name = sheetName ? sheetName : "";
            // A sheet with no state is visible. Any other value, such as "hidden" or "veryHidden",
            // hides it.
            entry.info.hidden = state && std::string_view(state) != "visible";
            entry.relationshipId = id ? id : "";
            sheets.push_back(std::move(entry));
        } else if (name == "workbookPr" && depth == 1) {
            date1904 = isTrue(Attribute(attributes, "date1904"));
        } else if (name == "calcPr" && depth == 1) {
            fullCalcOnLoad = isTrue(Attribute(attributes, "fullCalcOnLoad"));
        } else if (name == "definedName" && depth == 2 && definedNames.size() < MaxDefinedNames) {
            const char* named = Attribute(attributes, "name");
            const char* sheet = Attribute(attributes, "localSheetId");
            m_name = formula::DefinedName{};
            // A definedName without a name attribute collects no text and is never stored.
            m_inName = named != nullptr;
            if (named)
                m_name.name = named;
            if (sheet)
                m_name.sheet = static_cast<uint32_t>(std::strtoul(sheet, nullptr, 10));
        }
    }
    void text(const char* data, size_t size) override {
        // Text may arrive in several calls and is joined. A chunk that would pass MaxNameTextBytes
        // is dropped.
        if (m_inName && m_name.text.size() + size <= MaxNameTextBytes)
            m_name.text.append(data, size);
    }
    void endElement(std::string_view name) override {
        --m_depth;
        if (name == "sheets")
            m_inSheets = false;
        if (name == "definedName" && m_inName) {
            m_inName = false;
            definedNames.push_back(std::move(m_name));
        }
    }

private:
    // A formula's text is at most this long; a longer name's is not one.
    static constexpr size_t MaxNameTextBytes = 16384;
    int m_depth = 0;
    bool m_inSheets = false;
    bool m_inName = false;
    formula::DefinedName m_name;
};

WorkbookPart readWorkbookPart(Package& package, const std::string& part) {
    WorkbookPartHandler handler;
    ParseXmlBytes(package.readAll(part, MaxSmallPartBytes), package.path(), part, handler);
    // formulaNames stays null: only the binary workbook fills it.
    return {std::move(handler.sheets), handler.date1904, handler.fullCalcOnLoad, nullptr,
            std::move(handler.definedNames)};
}

// The order follows PartReaders: workbook, cell formats, shared strings, worksheet.
const PartReaders XmlParts{readWorkbookPart, ReadCellFormats, ReadSharedStrings, ReadWorksheet};

}  // namespace

std::unique_ptr<WorkbookReader> OpenOoxmlWorkbook(std::unique_ptr<Package> package) {
    Package& parts = *package;
    const QString& path = parts.path();

    // FindPart also tries the name with %-escapes decoded.
    const auto storedWorkbook = FindPart(parts, WorkbookPartOf(parts));
    if (!storedWorkbook)
        throw WorkbookFailure(path, QStringLiteral("it is a zip archive, but holds no Excel workbook."));
    // The binary workbook (.xlsb) shares the package and its relationships; only its parts are
    // records in place of XML.
    if (EndsWith(*storedWorkbook, ".bin"))
        return OpenXlsbWorkbook(std::move(package), *storedWorkbook);

    return OpenPackageWorkbook(std::move(package), *storedWorkbook, XmlParts);
}

}  // namespace tonalith
