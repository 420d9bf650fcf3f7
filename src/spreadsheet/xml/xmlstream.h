#pragma once
// Streaming XML for workbook parts: a lean scanner for UTF-8 parts, expat for any other
// encoding. Elements and attributes are handed over by their local names (any namespace prefix
// dropped), because generators differ in the prefixes they use. A part with a document type declaration is refused
// outright: workbook XML never has one, and refusing it rules out external entities and entity expansion alike.

#include "spreadsheet/package.h"

#include <string>
#include <string_view>

namespace tonalith {

// The local part of a qualified name: "x:c" -> "c". One pass, as it runs for every element.
inline std::string_view LocalName(const char* qualified) {
    const char* start = qualified;
    const char* at = qualified;
    for (; *at; ++at)
        if (*at == ':')
            start = at + 1;
    return std::string_view(start, static_cast<size_t>(at - start));
}

// The value of the attribute with this local name, or nullptr. attributes is expat's
// name/value array, ended by nullptr.
const char* Attribute(const char** attributes, std::string_view localName);

// Appends text to a cell's buffer without letting one cell grow past Excel's cell size
// (see workbooklimits.h).
void AppendCapped(std::string& buffer, std::string_view text);

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(std::string_view name, const char** attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void text(const char* data, size_t size) {}
    // Set to true to end the parse early without a failure.
    bool finished = false;
};

// Parses one part of the package, feeding handler. Throws Failure (naming the package's file
// and the part) when the XML is damaged; failures thrown by the handler pass through.
void ParseXmlPart(Package& package, const std::string& partName, XmlHandler& handler);
// Same for bytes in memory; source names the part in messages.
void ParseXmlBytes(std::string_view bytes, const QString& path, const std::string& partName, XmlHandler& handler);

}  // namespace tonalith
