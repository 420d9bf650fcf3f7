#pragma once
// Small workbooks made in code for the tests: zip packages written with libzip from XML text,
// so every case shows exactly what the file holds.

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace tonalith::testkit {

using Parts = std::vector<std::pair<std::string, std::string>>;  // part name, bytes

// Writes the parts as a zip archive (deflated unless stored is set) and returns path.
QString WriteZip(const QString& path, const Parts& parts, bool stored = false);

struct XlsxSheet {
    std::string name;
    std::string body;   // the children of <worksheet>, e.g. "<sheetData>...</sheetData>"
    std::string state;  // "", "hidden" or "veryHidden"
};

// A minimal .xlsx. Cells are written as SpreadsheetML: <c r="A1" t="s"><v>0</v></c>.
struct Xlsx {
    std::vector<XlsxSheet> sheets;
    std::string sharedStrings;  // the <si> items
    std::string numFmts;        // the <numFmt> items
    std::string cellXfs;        // the <xf> items; empty gives one General style
    bool date1904 = false;
    bool withSharedStrings = true;
    std::string extraSheets;   // more <sheet> entries for workbook.xml
    std::string definedNames;  // the <definedName> items
    std::string extraRelationships;
    Parts extraParts;

    Parts parts() const;
    QString write(const QString& path) const { return WriteZip(path, parts()); }
};

// One sheet's body from rows of plain text cells: each given text becomes an inline string,
// an empty one is left out.
std::string RowsBody(const std::vector<std::vector<std::string>>& rows);

// A minimal .ods with the given <table:table> elements (and automatic styles, if any).
Parts OdsParts(const std::string& tables, const std::string& automaticStyles = {});
QString WriteOds(const QString& path, const std::string& tables, const std::string& automaticStyles = {});

// A compound file (the container of legacy Office documents) holding these streams.
QString WriteCompoundFile(const QString& path, const Parts& streams);

// The lines the engine saves for one sheet of a workbook file (opened by its content).
std::vector<std::string> SheetLines(const QString& path, size_t index = 0);
// The sheet names of a workbook file, in order.
std::vector<std::string> SheetNames(const QString& path);

// Reads a whole file as bytes.
std::string ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const std::string& bytes);

}  // namespace tonalith::testkit
