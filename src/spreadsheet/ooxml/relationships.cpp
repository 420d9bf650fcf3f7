// Package relationships: which part plays which role, and where it is stored.
#include "spreadsheet/ooxml/relationships.h"

#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>
#include <vector>

namespace tonalith::ooxml {
namespace {

constexpr size_t MaxRelationshipBytes = 64u << 20;

}  // namespace

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A part by the name a relationship gives it. Names in relationships are URIs, so a space
// may be written "%20" while the archive holds it plain.
std::optional<std::string> FindPart(const Package& package, const std::string& name) {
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

namespace {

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

}  // namespace

// The relationships of a part, from its _rels/NAME.rels companion; none when it has none.
std::map<std::string, Relationship> RelationshipsOf(Package& package, const std::string& part) {
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    const auto stored = package.find(folder + "_rels/" + file + ".rels");
    RelationshipsHandler handler(part);
    if (stored)
        ParseXmlBytes(package.readAll(*stored, MaxRelationshipBytes), package.path(), *stored, handler);
    return std::move(handler.byId);
}

const Relationship* FirstOfType(const std::map<std::string, Relationship>& relationships, std::string_view typeTail) {
    for (const auto& [id, relationship] : relationships)
        if (EndsWith(relationship.type, typeTail))
            return &relationship;
    return nullptr;
}

std::string WorkbookPartOf(Package& package) {
    const auto relationships = RelationshipsOf(package, "");
    if (const Relationship* office = FirstOfType(relationships, "/officeDocument"))
        return office->target;
    // A package that lost its relationships still has its workbook part under the usual name.
    if (!package.find("xl/workbook.xml") && package.find("xl/workbook.bin"))
        return "xl/workbook.bin";
    return "xl/workbook.xml";
}

}  // namespace tonalith::ooxml
