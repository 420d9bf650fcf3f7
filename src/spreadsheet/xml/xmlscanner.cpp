#include "spreadsheet/xml/xmlscanner.h"

#include "common/utf8.h"
#include "spreadsheet/workbookfailure.h"

#include <array>
#include <cstring>

namespace tonalith::detail {
namespace {

// A single tag, comment or CDATA section longer than this is not a workbook's.
constexpr size_t MaxTokenBytes = 64u << 20;
// Longest character reference taken, leading zeros included: "&#x0000010FFFF;".
constexpr ptrdiff_t MaxReferenceBytes = 32;

enum Mode { Text, AttributeValue, CData };

// Bytes that pass through unchanged, per mode. Everything else needs a look: "&", carriage
// returns, control characters, white space in attribute values (which becomes a space), "<"
// in attribute values (not allowed) and bytes of multi-byte UTF-8 sequences (checked).
constexpr std::array<std::array<bool, 256>, 3> PlainBytes = [] {
    std::array<std::array<bool, 256>, 3> plain{};
    for (int mode = 0; mode < 3; ++mode)
        for (int c = 0x20; c < 0x80; ++c)
            plain[mode][c] = true;
    plain[Text]['&'] = false;
    plain[Text]['\t'] = plain[Text]['\n'] = true;
    plain[AttributeValue]['&'] = plain[AttributeValue]['<'] = false;
    plain[CData]['\t'] = plain[CData]['\n'] = true;
    return plain;
}();

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Characters that may appear in a name. Deliberately loose: names are compared, not judged.
// A table, as it is asked for every byte of every name.
constexpr std::array<bool, 256> NameChars = [] {
    std::array<bool, 256> name{};
    for (int c = 0x21; c < 0x100; ++c)
        name[c] = c != '/' && c != '>' && c != '=' && c != '"' && c != '\'' && c != '<' && c != '&';
    return name;
}();
bool isNameChar(char c) { return NameChars[static_cast<unsigned char>(c)]; }
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

std::string_view localName(std::string_view qualified) {
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool isXmlChar(uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The character an entity or character reference (without "&" and ";") stands for, or 0.
uint32_t referencedChar(std::string_view name) {
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    uint32_t code = 0;
    for (const char c : digits) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF)
            return 0;
    }
    // A reference may name a control character, as XML 1.1 allows: Excel writes cells holding
    // one that way in XML Spreadsheet files ("&#7;") and reads them back. Only NUL stays out.
    return isXmlChar(code) || (code >= 0x1 && code < 0x20) ? code : 0;
}

// The first c in [from, end), or nullptr. Most spans here are a few bytes (a cell value, a
// closing tag, an attribute value), where a plain loop beats a call to memchr.
char* findByte(char* from, char* end, char c) {
    char* const near = end - from > 24 ? from + 24 : end;
    for (; from < near; ++from)
        if (*from == c)
            return from;
    return from == end ? nullptr : static_cast<char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}

char* find(char* from, char* end, std::string_view what) {
    const std::string_view haystack(from, static_cast<size_t>(end - from));
    const size_t at = haystack.find(what);
    return at == std::string_view::npos ? nullptr : from + at;
}

struct Decoded {
    char* end;                    // of the decoded bytes, which start where the input did
    char* stop;                   // the input's end, a construct the input's end cuts, or the fault
    const char* fault = nullptr;  // what XML does not allow at stop
};

// Decodes in place what stands between markup: references, line ends, white space in attribute
// values. The output never outgrows the input, so it is written over it. Stops at the first
// thing XML does not allow and names it. Unless complete, a reference, line end or UTF-8 sequence cut
// off by end stops decoding there, to be finished once more bytes arrive.
Decoded decode(char* in, char* const end, Mode mode, bool complete) {
    const auto& plain = PlainBytes[mode];
    while (in < end && plain[static_cast<unsigned char>(*in)])
        ++in;
    char* out = in;
    while (in < end) {
        const auto c = static_cast<unsigned char>(*in);
        if (plain[c]) {
            *out++ = *in++;
        } else if (c == '&') {
            const ptrdiff_t window = std::min(end - in, MaxReferenceBytes);
            auto* semicolon = static_cast<char*>(std::memchr(in + 1, ';', static_cast<size_t>(window - 1)));
            if (!semicolon) {
                if (!complete && window < MaxReferenceBytes)
                    return {out, in};
                return {out, in, "a reference without its \";\""};
            }
            const uint32_t code = referencedChar(std::string_view(in + 1, static_cast<size_t>(semicolon - in - 1)));
            if (code == 0)
                return {out, in, "an unknown entity or a character reference XML does not allow"};
            out = EncodeUtf8(code, out);
            in = semicolon + 1;
        } else if (c == '\r') {
            if (in + 1 == end && !complete)
                return {out, in};
            *out++ = mode == AttributeValue ? ' ' : '\n';
            in += (in + 1 < end && in[1] == '\n') ? 2 : 1;
        } else if ((c == '\t' || c == '\n') && mode == AttributeValue) {
            *out++ = ' ';
            ++in;
        } else if (c == '<') {
            return {out, in, "\"<\" inside an attribute value"};
        } else if (c < 0x80) {
            return {out, in, "a control character"};
        } else {
            char32_t code;
            const int length = DecodeUtf8(in, end, code);
            if (length < 0 && !complete)
                return {out, in};
            if (length <= 0)
                return {out, in, "bytes that are not UTF-8"};
            std::memmove(out, in, static_cast<size_t>(length));
            out += length;
            in += length;
        }
    }
    return {out, end};
}

}  // namespace

XmlEncoding SniffXmlEncoding(std::string_view head, bool complete) {
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3);
    if (head.size() < 6 && !complete)
        return XmlEncoding::Undecided;
    if (head.size() >= 2) {
        const auto first = static_cast<unsigned char>(head[0]);
        const auto second = static_cast<unsigned char>(head[1]);
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) || first == 0 || second == 0)
            return XmlEncoding::Other;
    }
    if (!head.starts_with("<?xml") || head.size() < 6 || !(isSpace(head[5]) || head[5] == '?'))
        return XmlEncoding::Utf8;
    const size_t close = head.find("?>");
    if (close == std::string_view::npos)
        return complete || head.size() >= 1024 ? XmlEncoding::Other : XmlEncoding::Undecided;
    const std::string_view declaration = head.substr(0, close);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return XmlEncoding::Utf8;
    at += 8;
    while (at < declaration.size() && (isSpace(declaration[at]) || declaration[at] == '='))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return XmlEncoding::Other;
    const size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos)
        return XmlEncoding::Other;
    std::string name(declaration.substr(at + 1, end - at - 1));
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name == "utf-8" || name == "utf8" || name == "us-ascii" ? XmlEncoding::Utf8 : XmlEncoding::Other;
}

XmlScanner::XmlScanner(XmlHandler& handler, const QString& path, const std::string& partName)
    : m_handler(handler), m_path(path), m_partName(partName) {}

void XmlScanner::feed(const char* data, size_t size) {
    if (done())
        return;
    m_buffer.append(data, size);
    if (m_buffer.size() < m_scanFrom && m_buffer.size() <= MaxTokenBytes)
        return;  // the long token at the front cannot be complete yet
    if (!m_started) {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (m_buffer.size() < byteOrderMark.size() && byteOrderMark.starts_with(m_buffer))
            return;  // too little to tell yet
        m_started = true;
        if (std::string_view(m_buffer).starts_with(byteOrderMark)) {
            m_buffer.erase(0, byteOrderMark.size());
            m_consumed = m_bodyStart = byteOrderMark.size();
        }
    }
    char* begin = m_buffer.data();
    char* stop = scan(begin, begin + m_buffer.size(), false);
    const auto used = static_cast<size_t>(stop - begin);
    m_consumed += used;
    m_buffer.erase(0, used);
    if (m_buffer.size() > MaxTokenBytes)
        malformed("a tag, comment or section longer than any workbook holds", m_buffer.data());
    // Each attempt at an unfinished token searches it from its start; waiting until it has
    // doubled keeps a long one from being searched over and over.
    m_scanFrom = m_buffer.size() > (64u << 10) ? 2 * m_buffer.size() : 0;
}

void XmlScanner::finish() {
    if (done())
        return;
    char* begin = m_buffer.data();
    char* end = begin + m_buffer.size();
    char* stop = scan(begin, end, true);
    if (done())
        return;
    if (stop != end)
        malformed("the part ends inside markup", stop);
    if (!m_sawRoot)
        malformed("no element found", end);
    if (!m_openStarts.empty())
        malformed("the part ends before every element is closed", end);
}

char* XmlScanner::scan(char* at, char* const end, bool last) {
    while (at < end && !done()) {
        if (*at == '<') {
            char* next = markup(at, end);
            if (!next)
                break;
            at = next;
        } else {
            at = text(at, end, last);
            if (at < end && *at != '<')
                break;  // a cut reference or character: wait for the rest
        }
    }
    return at;
}

char* XmlScanner::markup(char* at, char* end) {
    if (end - at < 2)
        return nullptr;
    const std::string_view rest(at, static_cast<size_t>(end - at));
    switch (at[1]) {
    case '/': {
        char* close = findByte(at + 2, end, '>');
        if (!close)
            return nullptr;
        endTag(at + 2, close);
        return close + 1;
    }
    case '?': {
        char* close = find(at + 2, end, "?>");
        if (!close)
            return nullptr;
        const char* target = at + 2;
        size_t length = 0;
        while (target + length < close && !isSpace(target[length]))
            ++length;
        if (std::string_view(target, length) == "xml" && offsetOf(at) != m_bodyStart)
            malformed("an XML declaration after the start of the part", at);
        return close + 2;
    }
    case '!':
        if (rest.starts_with("<!--")) {
            char* close = find(at + 4, end, "-->");
            return close ? close + 3 : nullptr;
        }
        if (rest.size() < 9)
            return nullptr;
        if (rest.starts_with("<![CDATA[")) {
            char* close = find(at + 9, end, "]]>");
            if (!close)
                return nullptr;
            if (m_openStarts.empty())
                malformed("a CDATA section outside the root element", at);
            cdata(at + 9, close);
            return close + 3;
        }
        if (rest.starts_with("<!DOCTYPE"))
            RefuseDocumentType(m_path, m_partName);
        malformed("markup XML does not know", at);
    default: break;
    }
    bool incomplete = false;
    if (char* next = wellFormedStartTag(at, end, incomplete))
        return next;
    if (incomplete)
        return nullptr;
    // Whatever the quick reading did not take is read again here, so that a fault is named
    // as it always was. A start tag ends at the first ">" outside quotes: attribute values
    // may hold ">".
    for (char* p = at + 1; p < end;) {
        const char c = *p;
        if (c == '>') {
            startTag(at + 1, p);
            return p + 1;
        }
        if (c == '"' || c == '\'') {
            char* quote = findByte(p + 1, end, c);
            if (!quote)
                return nullptr;
            p = quote + 1;
        } else {
            ++p;
        }
    }
    return nullptr;
}

char* XmlScanner::text(char* at, char* end, bool last) {
    char* open = findByte(at, end, '<');
    char* runEnd = open ? open : end;
    if (m_openStarts.empty()) {
        for (char* p = at; p < runEnd; ++p)
            if (!isSpace(*p))
                malformed(m_sawRoot ? "text after the root element" : "text before the root element", p);
        return runEnd;
    }
    const Decoded decoded = decode(at, runEnd, Text, open || last);
    if (decoded.fault)
        malformed(decoded.fault, decoded.stop);
    deliver(at, decoded.end);
    return decoded.stop;
}

void XmlScanner::startTag(char* name, char* close) {
    const bool empty = close > name && close[-1] == '/';
    char* const tagEnd = empty ? close - 1 : close;
    char* p = name;
    if (p == tagEnd || !isNameStart(*p))
        malformed("an element without a valid name", name - 1);
    while (p < tagEnd && isNameChar(*p))
        ++p;
    const std::string_view element(name, static_cast<size_t>(p - name));

    m_attributes.clear();
    for (;;) {
        char* gap = p;
        while (p < tagEnd && isSpace(*p))
            ++p;
        if (p == tagEnd)
            break;
        if (p == gap)
            malformed("attributes not separated by white space", p);
        char* attribute = p;
        while (p < tagEnd && isNameChar(*p))
            ++p;
        if (p == attribute)
            malformed("an attribute without a name", p);
        char* attributeEnd = p;
        while (p < tagEnd && isSpace(*p))
            ++p;
        if (p == tagEnd || *p != '=')
            malformed("an attribute without a value", p);
        ++p;
        while (p < tagEnd && isSpace(*p))
            ++p;
        if (p == tagEnd || (*p != '"' && *p != '\''))
            malformed("an attribute value without quotes", p);
        const char quote = *p++;
        char* valueEnd = findByte(p, tagEnd, quote);
        if (!valueEnd)
            malformed("an attribute value without its closing quote", p);
        const Decoded decoded = decode(p, valueEnd, AttributeValue, true);
        if (decoded.fault)
            malformed(decoded.fault, decoded.stop);
        *attributeEnd = '\0';
        *decoded.end = '\0';
        m_attributes.push_back(attribute);
        m_attributes.push_back(p);
        p = valueEnd + 1;
    }
    m_attributes.push_back(nullptr);
    openElement(element, empty);
}

void XmlScanner::openElement(std::string_view element, bool empty) {
    char* const name = const_cast<char*>(element.data());
    if (m_openStarts.empty() && m_sawRoot)
        malformed("a second root element", name - 1);
    m_sawRoot = true;
    if (!empty) {
        m_openStarts.push_back(static_cast<uint32_t>(m_openNames.size()));
        m_openNames.append(element);
    }
    m_handler.startElement(localName(element), m_attributes.data());
    if (empty && !done())
        m_handler.endElement(localName(element));
}

// Most of a worksheet is start tags, and reading each one twice (once for its end, once for
// its attributes) was the largest single cost of a read. This reads a start tag in one pass
// as long as it is well-formed, which workbook parts are, and leaves it untouched otherwise:
// nullptr then, with incomplete set when the bytes end before the tag does. Nothing is
// changed in place until the whole tag has been seen, so a tag cut off by the end of the
// bytes is read again from its start once more arrive.
char* XmlScanner::wellFormedStartTag(char* at, char* end, bool& incomplete) {
    auto skipSpace = [&](char* p) {
        while (p < end && isSpace(*p))
            ++p;
        return p;
    };
    char* const name = at + 1;
    char* p = name;
    if (p == end)
        return incomplete = true, nullptr;
    if (!isNameStart(*p))
        return nullptr;
    while (p < end && isNameChar(*p))
        ++p;
    const std::string_view element(name, static_cast<size_t>(p - name));
    m_spans.clear();
    bool empty = false;
    char* close = nullptr;
    while (!close) {
        char* const gap = p;
        p = skipSpace(p);
        if (p == end)
            return incomplete = true, nullptr;
        if (*p == '>') {
            close = p;
        } else if (*p == '/') {
            if (p + 1 == end)
                return incomplete = true, nullptr;
            if (p[1] != '>')
                return nullptr;
            empty = true;
            close = p + 1;
        } else {
            if (p == gap)
                return nullptr;
            char* const attribute = p;
            while (p < end && isNameChar(*p))
                ++p;
            char* const attributeEnd = p;
            p = skipSpace(p);
            if (p == end)
                return incomplete = true, nullptr;
            if (p == attribute || *p != '=')
                return nullptr;
            p = skipSpace(p + 1);
            if (p == end)
                return incomplete = true, nullptr;
            if (*p != '"' && *p != '\'')
                return nullptr;
            char* const value = p + 1;
            char* const valueEnd = findByte(value, end, *p);
            if (!valueEnd)
                return incomplete = true, nullptr;
            m_spans.push_back({attribute, attributeEnd, value, valueEnd});
            p = valueEnd + 1;
        }
    }
    m_attributes.clear();
    for (const AttributeSpan& span : m_spans) {
        const Decoded decoded = decode(span.value, span.valueEnd, AttributeValue, true);
        if (decoded.fault)
            malformed(decoded.fault, decoded.stop);
        *span.nameEnd = '\0';
        *decoded.end = '\0';
        m_attributes.push_back(span.name);
        m_attributes.push_back(span.value);
    }
    m_attributes.push_back(nullptr);
    openElement(element, empty);
    return close + 1;
}

void XmlScanner::endTag(char* name, char* close) {
    char* p = close;
    while (p > name && isSpace(p[-1]))
        --p;
    const std::string_view element(name, static_cast<size_t>(p - name));
    if (m_openStarts.empty())
        malformed("a closing tag without its opening tag", name - 2);
    if (std::string_view(m_openNames).substr(m_openStarts.back()) != element)
        malformed("mismatched tag", name - 2);
    m_openNames.resize(m_openStarts.back());
    m_openStarts.pop_back();
    m_handler.endElement(localName(element));
}

void XmlScanner::cdata(char* begin, char* end) {
    const Decoded decoded = decode(begin, end, CData, true);
    if (decoded.fault)
        malformed(decoded.fault, decoded.stop);
    deliver(begin, decoded.end);
}

void XmlScanner::deliver(char* begin, char* end) {
    if (end > begin)
        m_handler.text(begin, static_cast<size_t>(end - begin));
}

size_t XmlScanner::offsetOf(const char* at) const {
    return static_cast<size_t>(m_consumed) + static_cast<size_t>(at - m_buffer.data());
}

void XmlScanner::malformed(const char* what, const char* at) const {
    throw DamagedWorkbook(m_path, QStringLiteral("the part %1 is not well-formed XML: %2 at byte %3")
                                      .arg(QString::fromStdString(m_partName), QString::fromUtf8(what))
                                      .arg(offsetOf(at)));
}

void RefuseDocumentType(const QString& path, const std::string& partName) {
    throw DamagedWorkbook(path,
                          QStringLiteral("the part %1 holds a document type declaration, which workbooks never do")
                              .arg(QString::fromStdString(partName)));
}

}  // namespace tonalith::detail
