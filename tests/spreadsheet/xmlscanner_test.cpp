// The XML layer under every zip-based reader: what handlers see for well-formed parts, in
// whatever pieces the bytes arrive, and which parts are refused as damaged.
#include "spreadsheet/xml/xmlscanner.h"
#include "spreadsheet/xml/xmlstream.h"

#include "common/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace tonalith {
namespace {

// Writes the events as a compact trace: elements as <name a="v">, text as is, ends as </name>.
// Adjacent text pieces merge, as handlers append them.
class Recorder : public XmlHandler {
public:
    std::string trace;
    std::string stopAt;  // element name that ends the parse early

    // Attributes arrive as a null-ended array of name and value pointers in turn, so the loop
    // steps by two. The stop check comes after the tag is written, so the stopping element shows
    // in the trace but its end does not.
    void startElement(std::string_view name, const char** attributes) override {
        trace += "<" + std::string(name);
        for (; attributes[0]; attributes += 2)
            trace += " " + std::string(attributes[0]) + "=\"" + attributes[1] + "\"";
        trace += ">";
        if (name == stopAt)
            finished = true;
    }
    void endElement(std::string_view name) override { trace += "</" + std::string(name) + ">"; }
    // Appending lets text that arrives in several calls read as one piece.
    void text(const char* data, size_t size) override { trace.append(data, size); }
};

const QString Path = QStringLiteral("book.xlsx");
const std::string Part = "xl/worksheets/sheet1.xml";

// All bytes in one call.
std::string wholeTrace(const std::string& xml) {
    Recorder recorder;
    ParseXmlBytes(xml, Path, Part, recorder);
    return recorder.trace;
}

// Feeds the scanner in pieces of the given size, so every token is cut somewhere.
std::string piecewiseTrace(const std::string& xml, size_t piece) {
    Recorder recorder;
    detail::XmlScanner scanner(recorder, Path, Part);
    // Feeding stops once the scanner is done, e.g. after a handler ended the parse; finish() then
    // reports what only the end can show, such as unclosed elements.
    for (size_t at = 0; at < xml.size() && !scanner.done(); at += piece)
        scanner.feed(xml.data() + at, std::min(piece, xml.size() - at));
    scanner.finish();
    return recorder.trace;
}

TEST(XmlScanner, EventsAreTheSameInAnyPieces) {
    struct Case {
        std::string xml;
        std::string trace;
    };
    // The cases pin down several rules. Namespace prefixes are dropped from names, and attribute
    // values come back in double quotes. The byte order mark, comments and processing instructions
    // vanish, and entities and character references become UTF-8. Line ends in text become "\n";
    // in attribute values, tabs and line ends become spaces unless written as references.
    const std::vector<Case> cases = {
        {"<a/>", "<a></a>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:c r=\"A1\" t='s'><x:v>3</x:v></x:c >",
         "<c r=\"A1\" t=\"s\"><v>3</v></c>"},
        {"\xEF\xBB\xBF<a>Caf\xC3\xA9 \xF0\x9F\x98\x80</a>", "<a>Caf\xC3\xA9 \xF0\x9F\x98\x80</a>"},
        {"<a>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#xe9;&#x1F600;</a>", "<a><>&\"' AB\xC3\xA9\xF0\x9F\x98\x80</a>"},
        {"<a v=\"&#1;\">&#7;&#x1f;</a>", "<a v=\"\x01\">\x07\x1f</a>"},
        {"<a>one\r\ntwo\rthree\nfour\tfive</a>", "<a>one\ntwo\nthree\nfour\tfive</a>"},
        {"<a v=\"x\ty\r\nz&#10;&#9;\" w = 'a\"b>c' />", "<a v=\"x y z\n\t\" w=\"a\"b>c\"></a>"},
        {"<a><![CDATA[<b>&amp; ]] >\r\n]]></a>", "<a><b>&amp; ]] >\n</a>"},
        {"<!-- before --><?pi data?><a><!-- <b> --><?other x?>t</a><!-- after -->\n", "<a>t</a>"},
        {"<a>  <b>1</b>\n  <b>2</b></a>", "<a>  <b>1</b>\n  <b>2</b></a>"},
        {"<row><c><v>" + std::string(5000, '7') + "</v></c></row>",
         "<row><c><v>" + std::string(5000, '7') + "</v></c></row>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeTrace(c.xml), c.trace) << c.xml;
        // Sizes 1 to 7 cut each token in many places; 64 is still shorter than the 5000-character
        // value.
        for (const size_t piece : {1, 2, 3, 5, 7, 64})
            EXPECT_EQ(piecewiseTrace(c.xml, piece), c.trace) << c.xml << " in pieces of " << piece;
    }
}

TEST(XmlScanner, LongTokensArriveInManyPieces) {
    // Tokens far longer than a piece: the scanner waits for them rather than searching each
    // one again with every piece.
    const std::string value(300000, 'v');
    const std::string comment = "<!--" + std::string(200000, '.') + "-->";
    // With 1000-byte pieces the attribute value spans 300 pieces and each comment 200; the
    // comments are dropped from the trace.
    const std::string xml = "<a>" + comment + "<b v=\"" + value + "\">t</b>" + comment + "</a>";
    EXPECT_EQ(piecewiseTrace(xml, 1000), "<a><b v=\"" + value + "\">t</b></a>");
}

TEST(XmlScanner, DamagedPartsAreRefusedInAnyPieces) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no element found"},
        {"  \n", "no element found"},
        {"<a><b></a></b>", "mismatched tag"},
        {"<a><b>", "before every element is closed"},
        {"<a", "ends inside markup"},
        {"<a><!-- open </a>", "ends inside markup"},
        {"text<a/>", "text before the root element"},
        {"<a/>text", "text after the root element"},
        {"<a/><b/>", "a second root element"},
        {"</a>", "closing tag without its opening tag"},
        {"<a>&nbsp;</a>", "unknown entity"},
        {"<a>&#0;</a>", "unknown entity"},
        {"<a>&#x110000;</a>", "unknown entity"},
        {"<a>&amp</a>", "without its \";\""},
        {"<a>\xC0\x80</a>", "not UTF-8"},
        {"<a>\xED\xA0\x80</a>", "not UTF-8"},
        {"<a>\xE2\x82</a>", "not UTF-8"},
        {"<a>\x01</a>", "control character"},
        {"<a v=\"<\"/>", "inside an attribute value"},
        {"<a v=x/>", "without quotes"},
        {"<a v=\"1\"w=\"2\"/>", "not separated"},
        {"<a v/>", "without a value"},
        {"<1a/>", "without a valid name"},
        {"<a><?xml version=\"1.0\"?></a>", "XML declaration after the start"},
        {"<a><!ELEMENT a ANY></a>", "markup XML does not know"},
    };
    for (const auto& [xml, reason] : cases) {
        // A piece size of xml.size() + 1 feeds the whole part at once; for the empty part no feed
        // happens at all, so finish() alone must report "no element found".
        for (const size_t piece : {size_t{1}, size_t{4}, xml.size() + 1}) {
            try {
                piecewiseTrace(xml, piece);
                ADD_FAILURE() << xml << " was taken in pieces of " << piece;
            } catch (const Failure& failure) {
                const std::string description = failure.description().toStdString();
                // Every refusal carries the common phrase as well as the case's own reason.
                EXPECT_NE(description.find("is not well-formed XML"), std::string::npos) << description;
                EXPECT_NE(description.find(reason), std::string::npos) << xml << ": " << description;
            }
        }
    }
}

TEST(XmlScanner, DocumentTypeDeclarationIsRefusedWhereverItStands) {
    // An internal subset declaring an entity, and an external identifier after an XML declaration:
    // both are refused for the document type declaration itself.
    for (const std::string xml : {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"}) {
        try {
            wholeTrace(xml);
            ADD_FAILURE() << xml;
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.description().contains(QStringLiteral("document type declaration")));
        }
    }
}

TEST(XmlScanner, OtherEncodingsAreDecoded) {
    // UTF-16 with a byte order mark, and a declared single-byte encoding.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<a v=\"1\">\xE9</a>")) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(wholeTrace(utf16), "<a v=\"1\">\xC3\xA9</a>");
    // A declared single-byte encoding maps 0xE9 the same way; a lower-case UTF-8 name leaves the
    // bytes unchanged.
    EXPECT_EQ(wholeTrace("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"), "<a>\xC3\xA9</a>");
    EXPECT_EQ(wholeTrace("<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>"), "<a>\xC3\xA9</a>");
}

TEST(XmlScanner, HandlerCanEndTheParseEarly) {
    Recorder recorder;
    recorder.stopAt = "stop";
    // The root a is never closed, which would be refused, so the parse must really end at stop for
    // no Failure to be thrown.
    ParseXmlBytes("<a><b>1</b><stop/><c>2</c> this part is cut off here", Path, Part, recorder);
    EXPECT_EQ(recorder.trace, "<a><b>1</b><stop>");
}

}  // namespace
}  // namespace tonalith
