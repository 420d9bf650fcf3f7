#pragma once
// What an XML file holds, judged from its first bytes, for the XML workbooks that are one plain
// file: Excel's XML Spreadsheet 2003 and flat OpenDocument (.fods).

#include <string>
#include <string_view>

namespace tonalith {

struct XmlWorkbookKind {
    enum class Kind { None, XmlSpreadsheet, FlatOpenDocument } kind = Kind::None;
    std::string mimeType;       // a flat OpenDocument file's office:mimetype, when it states one
    std::string rootName;       // the root element's name as written, when the head shows one
    bool documentType = false;  // a document type declaration comes before the root
};

// Looks at the prolog (a byte order mark, processing instructions, comments, white space) and
// the root element's start tag only: an XML Spreadsheet is a Workbook root with Excel's
// processing instruction in front or its namespace on the root; a flat OpenDocument file is a
// document root in the OpenDocument office namespace. A document type declaration is passed
// over and noted (no workbook has one, and its entities could make a reader fetch other files);
// anything else before the root makes the file no XML at all.
XmlWorkbookKind SniffXmlWorkbook(std::string_view head);

}  // namespace tonalith
