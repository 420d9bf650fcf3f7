#pragma once
// A lean XML scanner for workbook parts in UTF-8, which is what every spreadsheet writer
// produces. Worksheet and content parts run to hundreds of megabytes, and a general parser
// spends most of a read on features these parts never use; this one knows the five predefined
// entities and character references, comments, processing instructions and CDATA, checks that
// tags nest and that text is well-formed UTF-8, and refuses a document type declaration
// outright. Parts in other encodings go to expat (see xmlstream.cpp).
//
// The scanner works in place on its own copy of the bytes: attribute values are decoded where
// they stand and ended with a NUL, so handlers get expat's name/value array without a copy.

#include "spreadsheet/xml/xmlstream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::detail {

enum class XmlEncoding { Utf8, Other, Undecided };

// Judges the encoding from the first bytes of a part. Undecided until the bytes hold the
// whole XML declaration (or enough to tell there is none), unless complete is true.
XmlEncoding SniffXmlEncoding(std::string_view head, bool complete);

// Throws the failure for a part that holds a document type declaration.
[[noreturn]] void RefuseDocumentType(const QString& path, const std::string& partName);

class XmlScanner {
public:
    XmlScanner(XmlHandler& handler, const QString& path, const std::string& partName);

    void feed(const char* data, size_t size);
    // The part has ended: checks that nothing is left open.
    void finish();
    bool done() const { return m_handler.finished; }

private:
    // Handles complete markup and text in [begin, end); returns where an incomplete token
    // starts (or end). With last, text running to the end is complete.
    char* scan(char* begin, char* end, bool last);
    char* markup(char* at, char* end);  // nullptr when the token is not complete yet
    char* text(char* at, char* end, bool last);
    void startTag(char* name, char* close);
    char* wellFormedStartTag(char* at, char* end, bool& incomplete);
    void openElement(std::string_view element, bool empty);
    void endTag(char* name, char* close);
    void cdata(char* begin, char* end);
    void deliver(char* begin, char* end);

    [[noreturn]] void malformed(const char* what, const char* at) const;
    size_t offsetOf(const char* at) const;

    XmlHandler& m_handler;
    const QString& m_path;
    const std::string& m_partName;

    std::string m_buffer;
    uint64_t m_consumed = 0;   // bytes of the part dropped from the front of m_buffer
    size_t m_scanFrom = 0;     // buffer size worth another look at an unfinished token
    uint64_t m_bodyStart = 0;  // after a byte order mark
    bool m_started = false;
    bool m_sawRoot = false;
    std::string m_openNames;  // names of the open elements, one after another
    std::vector<uint32_t> m_openStarts;
    std::vector<const char*> m_attributes;
    struct AttributeSpan {
        char* name;
        char* nameEnd;
        char* value;
        char* valueEnd;
    };
    std::vector<AttributeSpan> m_spans;  // of the start tag being read
};

}  // namespace tonalith::detail
