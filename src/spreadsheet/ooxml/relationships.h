#pragma once
// Package relationships, shared by the two workbooks that live in an OOXML package: the XML
// workbook (.xlsx) and the binary one (.xlsb).

#include "spreadsheet/package.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tonalith::ooxml {

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
};

bool EndsWith(std::string_view text, std::string_view tail);

// A part by the name a relationship gives it. Names in relationships are URIs, so a space
// may be written "%20" while the archive holds it plain.
std::optional<std::string> FindPart(const Package& package, const std::string& name);

// The relationships of a part, by id, from its _rels/NAME.rels companion; none when it has none.
// External targets are left out.
std::map<std::string, Relationship> RelationshipsOf(Package& package, const std::string& part);

const Relationship* FirstOfType(const std::map<std::string, Relationship>& relationships, std::string_view typeTail);

// The workbook part the package relationships name; when the package lost them,
// "xl/workbook.xml", or "xl/workbook.bin" where only that one is there.
std::string WorkbookPartOf(Package& package);

}  // namespace tonalith::ooxml
