#include "spreadsheet/xmlkind.h"

namespace tonalith {
namespace {

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// The value of an attribute in a start tag, by its qualified name; empty when it is not there.
std::string attributeValue(std::string_view tag, std::string_view name) {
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

}  // namespace

XmlWorkbookKind SniffXmlWorkbook(std::string_view head) {
    // UTF-16 (some exporters write it, with its byte order mark): the markup that tells the kind
    // is ASCII, so the head is looked at with every other character dropped.
    const bool littleEndian = startsWith(head, "\xFF\xFE");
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
    for (;;) {
        at = skipSpace(head, at);
        if (at + 1 >= head.size() || head[at] != '<')
            return {};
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
        } else if (head[at + 1] == '!') {
            return {};  // a document type declaration: no workbook has one
        } else {
            break;
        }
    }
    const size_t end = head.find('>', at);
    if (end == std::string_view::npos)
        return {};
    const std::string_view root = head.substr(at, end - at);
    const size_t nameEnd = root.find_first_of(" \t\r\n/");
    std::string_view name = root.substr(1, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - 1);
    if (const size_t colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    if (name == "Workbook" &&
        (excelInstruction || root.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos))
        return {XmlWorkbookKind::Kind::XmlSpreadsheet, {}};
    if (name == "document" && root.find("urn:oasis:names:tc:opendocument:xmlns:office:1.0") != std::string_view::npos)
        return {XmlWorkbookKind::Kind::FlatOpenDocument, attributeValue(root, "office:mimetype")};
    return {};
}

}  // namespace tonalith
