/*
 * Classifies a one-file XML workbook from its first bytes without a full parser. SniffXmlWorkbook
 * walks the prolog with plain string searches. It skips comments and processing instructions,
 * notes Excel's mso-application instruction and any DOCTYPE, then takes the root start tag's name
 * and searches that tag for a namespace URI. A UTF-16 head is narrowed to ASCII and sniffed again.
 * A token that does not end within the head gives an empty result, never a guess.
 */
#include "spreadsheet/xmlkind.h"

namespace tonalith {
namespace {

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Skips XML white space from at; returns text.size() when nothing else follows.
size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// The value of an attribute in a start tag, by its qualified name; empty when it is not there.
std::string attributeValue(std::string_view tag, std::string_view name) {
    // A hit counts only when white space comes before it and '=' follows after optional space,
    // which rules out a longer name such as xoffice:mimetype. Example: in <office:document
    // office:mimetype="a/b"> this gives a/b. The value is returned undecoded, entity references
    // included. A missing or unclosed quote gives an empty string.
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool startsName =
            at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' || tag[at - 1] == '\n');
        size_t value = skipSpace(tag, at + name.size());
        at += name.size();
        if (!startsName || value >= tag.size() || tag[value] != '=')
            continue;
        value = skipSpace(tag, value + 1);
        if (value >= tag.size() || (tag[value] != '"' && tag[value] != '\''))
            return {};
        const size_t close = tag.find(tag[value], value + 1);
        if (close == std::string_view::npos)
            return {};
        return std::string(tag.substr(value + 1, close - value - 1));
    }
    return {};
}

// A letter, '_', ':' or any character beyond ASCII: what an XML name may start with.
bool isNameStart(char c) {
    // Bytes from 0x80 are let through as possible starts of multi-byte UTF-8 name characters;
    // digits, '-' and '.' are refused.
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':' || b >= 0x80;
}

}  // namespace

XmlWorkbookKind SniffXmlWorkbook(std::string_view head) {
    // UTF-16 (some exporters write it, with its byte order mark): the markup that tells the kind
    // is ASCII, so the head is looked at with every other character dropped.
    const bool littleEndian = startsWith(head, "\xFF\xFE");
    // Each two-byte unit becomes one char: an ASCII unit keeps its byte and anything else becomes
    // '?', so non-ASCII text cannot fake a match. Example: little-endian bytes 3C 00 give '<'. An
    // odd trailing byte is dropped.
    if (littleEndian || startsWith(head, "\xFE\xFF")) {
        std::string narrow;
        for (size_t i = 2; i + 1 < head.size(); i += 2) {
            const char low = head[littleEndian ? i : i + 1];
            const char high = head[littleEndian ? i + 1 : i];
            narrow += high == 0 && static_cast<unsigned char>(low) < 0x80 ? low : '?';
        }
        return SniffXmlWorkbook(narrow);
    }
    size_t at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    bool excelInstruction = false;
    bool documentType = false;
    for (;;) {
        at = skipSpace(head, at);
        // Anything but '<' after white space, or too few bytes left, gives no verdict.
        if (at + 1 >= head.size() || head[at] != '<')
            return {};
        // The instruction counts as Excel's only when its target is mso-application and
        // Excel.Sheet appears anywhere in it.
        if (head[at + 1] == '?') {
            const size_t end = head.find("?>", at);
            if (end == std::string_view::npos)
                return {};
            const std::string_view instruction = head.substr(at, end - at);
            if (startsWith(instruction, "<?mso-application") &&
                instruction.find("Excel.Sheet") != std::string_view::npos)
                excelInstruction = true;
            at = end + 2;
        } else if (startsWith(head.substr(at), "<!--")) {
            const size_t end = head.find("-->", at);
            if (end == std::string_view::npos)
                return {};
            at = end + 3;
        } else if (startsWith(head.substr(at), "<!DOCTYPE")) {
            // Its internal subset, in brackets, may hold '>' of its own.
            const size_t open = head.find_first_of("[>", at);
            size_t end = open;
            if (open != std::string_view::npos && head[open] == '[') {
                const size_t close = head.find(']', open);
                end = close == std::string_view::npos ? close : head.find('>', close);
            }
            // An unfinished declaration still reports documentType, with kind None, so even a
            // short head reveals it. Without brackets it ends at the first '>'; with them, at the
            // first '>' after the first ']'.
            if (end == std::string_view::npos)
                return {{}, {}, {}, true};
            documentType = true;
            at = end + 1;
        } else if (head[at + 1] == '!') {
            return {};
        } else {
            break;
        }
    }
    const size_t end = head.find('>', at);
    if (end == std::string_view::npos)
        return {};
    // Example: <ss:Workbook xmlns:ss="..."> gives rootName ss:Workbook and local name Workbook.
    const std::string_view root = head.substr(at, end - at);
    const size_t nameEnd = root.find_first_of(" \t\r\n/");
    const std::string_view qualified =
        root.substr(1, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - 1);
    if (qualified.empty() || !isNameStart(qualified.front()))
        return {};
    XmlWorkbookKind found{XmlWorkbookKind::Kind::None, {}, std::string(qualified), documentType};
    std::string_view name = qualified;
    if (const size_t colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    // The namespace test is a substring search over the whole start tag, so the URI counts
    // whatever prefix binds it.
    if (name == "Workbook" &&
        (excelInstruction || root.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos)) {
        found.kind = XmlWorkbookKind::Kind::XmlSpreadsheet;
    } else if (name == "document" &&
               root.find("urn:oasis:names:tc:opendocument:xmlns:office:1.0") != std::string_view::npos) {
        found.kind = XmlWorkbookKind::Kind::FlatOpenDocument;
        // The mimetype is looked up by the fixed qualified name office:mimetype, so a file using
        // another prefix leaves it empty.
        found.mimeType = attributeValue(root, "office:mimetype");
    }
    return found;
}

}  // namespace tonalith
