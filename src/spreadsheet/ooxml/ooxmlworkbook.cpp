#include "spreadsheet/ooxml/ooxmlworkbook.h"

#include "spreadsheet/ooxml/ooxmlsheet.h"
#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace tonalith {
namespace {

using namespace ooxml;

constexpr size_t MaxSmallPartBytes = 64u << 20;  // relationships, workbook part

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isTrue(const char* text) { return text && (std::string_view(text) == "1" || std::string_view(text) == "true"); }

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
};

// A part by the name a relationship gives it. Names in relationships are URIs, so a space
// may be written "%20" while the archive holds it plain.
std::optional<std::string> findPart(const Package& package, const std::string& name) {
    if (auto stored = package.find(name))
        return stored;
    if (name.find('%') == std::string::npos)
        return std::nullopt;
    std::string decoded;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto hex = [](char c) -> int {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
            i += 2;
        } else {
            decoded.push_back(name[i]);
        }
    }
    return package.find(decoded);
}

// A target relative to the part that names it, as a part name without the leading "/".
// Some writers separate folders with backslashes; they are read as slashes.
std::string resolveTarget(const std::string& sourcePart, std::string_view rawTarget) {
    std::string target(rawTarget);
    std::replace(target.begin(), target.end(), '\\', '/');
    std::string joined;
    if (!target.empty() && target.front() == '/') {
        joined = std::string(target.substr(1));
    } else {
        const size_t slash = sourcePart.rfind('/');
        joined = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + std::string(target);
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= joined.size()) {
        const size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = slash + 1;
    }
    std::string name;
    for (const std::string& piece : pieces)
        name += (name.empty() ? "" : "/") + piece;
    return name;
}

class RelationshipsHandler : public XmlHandler {
public:
    explicit RelationshipsHandler(std::string sourcePart) : m_source(std::move(sourcePart)) {}
    std::map<std::string, Relationship> byId;

    void startElement(std::string_view name, const char** attributes) override {
        if (name != "Relationship")
            return;
        const char* id = Attribute(attributes, "Id");
        const char* type = Attribute(attributes, "Type");
        const char* target = Attribute(attributes, "Target");
        const char* mode = Attribute(attributes, "TargetMode");
        if (!id || !type || !target || (mode && std::string_view(mode) == "External"))
            return;
        byId[id] = Relationship{type, resolveTarget(m_source, target)};
    }
    void endElement(std::string_view) override {}

private:
    std::string m_source;
};

// The relationships of a part, from its _rels/NAME.rels companion; none when it has none.
std::map<std::string, Relationship> relationshipsOf(Package& package, const std::string& part) {
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    const auto stored = package.find(folder + "_rels/" + file + ".rels");
    RelationshipsHandler handler(part);
    if (stored)
        ParseXmlBytes(package.readAll(*stored, MaxSmallPartBytes), package.path(), *stored, handler);
    return std::move(handler.byId);
}

const Relationship* firstOfType(const std::map<std::string, Relationship>& relationships, std::string_view typeTail) {
    for (const auto& [id, relationship] : relationships)
        if (endsWith(relationship.type, typeTail))
            return &relationship;
    return nullptr;
}

struct SheetEntry {
    SheetInfo info;
    std::string relationshipId;
};

class WorkbookPartHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;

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

class OoxmlWorkbook final : public WorkbookReader {
public:
    OoxmlWorkbook(std::unique_ptr<Package> package, std::vector<SheetInfo> sheets, std::vector<std::string> parts,
                  WorkbookContext context)
        : m_package(std::move(package)),
          m_sheets(std::move(sheets)),
          m_parts(std::move(parts)),
          m_context(std::move(context)) {}

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        if (index >= m_sheets.size())
            throw WorkbookFailure(m_package->path(), QStringLiteral("it has no sheet number %1.").arg(index + 1));
        const auto stored = findPart(*m_package, m_parts[index]);
        if (!stored)
            throw DamagedWorkbook(m_package->path(), QStringLiteral("the sheet \"%1\" is missing from it")
                                                         .arg(QString::fromStdString(m_sheets[index].name)));
        ReadWorksheet(*m_package, *stored, m_context, out);
    }

private:
    std::unique_ptr<Package> m_package;
    std::vector<SheetInfo> m_sheets;
    std::vector<std::string> m_parts;
    WorkbookContext m_context;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenOoxmlWorkbook(std::unique_ptr<Package> package) {
    Package& parts = *package;
    const QString& path = parts.path();

    std::string workbookPart;
    const auto packageRelationships = relationshipsOf(parts, "");
    if (const Relationship* office = firstOfType(packageRelationships, "/officeDocument"))
        workbookPart = office->target;
    else
        workbookPart = "xl/workbook.xml";  // a package that lost its relationships
    if (endsWith(workbookPart, ".bin"))
        throw WorkbookFailure(path,
                              QStringLiteral("it is an Excel binary workbook (.xlsb), which this program cannot read; "
                                             "save it as .xlsx first."));
    const auto storedWorkbook = findPart(parts, workbookPart);
    if (!storedWorkbook)
        throw WorkbookFailure(path, QStringLiteral("it is a zip archive, but holds no Excel workbook."));

    WorkbookPartHandler workbook;
    ParseXmlBytes(parts.readAll(*storedWorkbook, MaxSmallPartBytes), path, *storedWorkbook, workbook);
    const auto relationships = relationshipsOf(parts, *storedWorkbook);

    if (workbook.sheets.size() > limits::MaxSheets)
        throw WorkbookFailure(
            path,
            QStringLiteral("it holds more than %1 sheets, more than this program can read.").arg(limits::MaxSheets));
    std::vector<SheetInfo> sheets;
    std::vector<std::string> sheetParts;
    for (SheetEntry& entry : workbook.sheets) {
        auto it = relationships.find(entry.relationshipId);
        if (it == relationships.end()) {
            // A sheet without its relationship cannot be found; say so when it is read.
            sheets.push_back(std::move(entry.info));
            sheetParts.emplace_back();
            continue;
        }
        if (!endsWith(it->second.type, "/worksheet"))
            continue;  // chart sheets, dialog sheets and macro sheets hold no cells to read
        sheets.push_back(std::move(entry.info));
        sheetParts.push_back(it->second.target);
    }

    WorkbookContext context;
    context.date1904 = workbook.date1904;
    if (const Relationship* styles = firstOfType(relationships, "/styles")) {
        if (const auto stored = findPart(parts, styles->target)) {
            context.formats = ReadCellFormats(parts, *stored);
        }
    }
    if (const Relationship* strings = firstOfType(relationships, "/sharedStrings")) {
        if (const auto stored = findPart(parts, strings->target)) {
            ReadSharedStrings(parts, *stored, context.strings);
        }
    }
    return std::make_unique<OoxmlWorkbook>(std::move(package), std::move(sheets), std::move(sheetParts),
                                           std::move(context));
}

}  // namespace tonalith
