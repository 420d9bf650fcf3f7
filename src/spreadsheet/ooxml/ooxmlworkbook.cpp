#include "spreadsheet/ooxml/ooxmlworkbook.h"

#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/ooxml/packageworkbook.h"
#include "spreadsheet/ooxml/relationships.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbworkbook.h"
#include "spreadsheet/xml/xmlstream.h"

#include <string_view>

namespace tonalith {
namespace {

using namespace ooxml;

constexpr size_t MaxSmallPartBytes = 64u << 20;  // relationships, workbook part

bool isTrue(const char* text) { return text && (std::string_view(text) == "1" || std::string_view(text) == "true"); }

class WorkbookPartHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    bool fullCalcOnLoad = false;

    // Only children of the root count: extensions repeat names such as workbookPr (x14's, with
    // no date system of its own) further down.
    void startElement(std::string_view name, const char** attributes) override {
        const int depth = m_depth++;
        if (name == "sheets" && depth == 1) {
            m_inSheets = true;
        } else if (name == "sheet" && m_inSheets) {
            const char* sheetName = Attribute(attributes, "name");
            const char* state = Attribute(attributes, "state");
            const char* id = Attribute(attributes, "id");
            SheetEntry entry;
            entry.info.name = sheetName ? sheetName : "";
            entry.info.hidden = state && std::string_view(state) != "visible";
            entry.relationshipId = id ? id : "";
            sheets.push_back(std::move(entry));
        } else if (name == "workbookPr" && depth == 1) {
            date1904 = isTrue(Attribute(attributes, "date1904"));
        } else if (name == "calcPr" && depth == 1) {
            fullCalcOnLoad = isTrue(Attribute(attributes, "fullCalcOnLoad"));
        }
    }
    void endElement(std::string_view name) override {
        --m_depth;
        if (name == "sheets")
            m_inSheets = false;
    }

private:
    int m_depth = 0;
    bool m_inSheets = false;
};

WorkbookPart readWorkbookPart(Package& package, const std::string& part) {
    WorkbookPartHandler handler;
    ParseXmlBytes(package.readAll(part, MaxSmallPartBytes), package.path(), part, handler);
    return {std::move(handler.sheets), handler.date1904, handler.fullCalcOnLoad, nullptr};
}

const PartReaders XmlParts{readWorkbookPart, ReadCellFormats, ReadSharedStrings, ReadWorksheet};

}  // namespace

std::unique_ptr<WorkbookReader> OpenOoxmlWorkbook(std::unique_ptr<Package> package) {
    Package& parts = *package;
    const QString& path = parts.path();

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
