#pragma once
// Builds small Excel binary workbooks (.xlsb) for tests: records written byte by byte, and the
// package around them. Each sheet is given as raw records, so a test can put exactly the
// records it is about into a file, damaged ones included.

#include "support/workbookfiles.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonalith::testkit::xlsb {

std::string U8(uint8_t value);
std::string U16(uint16_t value);
std::string U32(uint32_t value);
std::string F64(double value);
// A length-prefixed UTF-16 string from UTF-8 text.
std::string Wide(std::string_view utf8);
// The same from UTF-16 code units, for text that is not well-formed (a lone surrogate).
std::string Wide(std::u16string_view units);
// The seven-bit groups of a record header: the type in one or two bytes, the length in one to
// four.
std::string Header(uint16_t type, uint32_t length);
// One record: header, then data.
std::string Rec(uint16_t type, std::string_view data);

// Cell records; every one but RowHdr starts with the column and the cell format.
std::string RowHdr(uint32_t row, bool hidden = false);
std::string Blank(uint32_t column, uint32_t style = 0);
std::string Rk(uint32_t column, uint32_t rk, uint32_t style = 0);
std::string Real(uint32_t column, double value, uint32_t style = 0);
std::string Isst(uint32_t column, uint32_t index, uint32_t style = 0);
std::string St(uint32_t column, std::string_view utf8, uint32_t style = 0);
std::string Bool(uint32_t column, bool value, uint32_t style = 0);
std::string Error(uint32_t column, uint8_t code, uint32_t style = 0);
// Formula cells with their last result; the formula (as Formula() writes it) is the one token
// "1" (PtgInt) unless given.
std::string FmlaNum(uint32_t column, double value, uint32_t style = 0, std::string_view formula = {});
std::string FmlaString(uint32_t column, std::string_view utf8, uint32_t style = 0, std::string_view formula = {});
std::string FmlaBool(uint32_t column, bool value, uint32_t style = 0, std::string_view formula = {});
std::string FmlaError(uint32_t column, uint8_t code, uint32_t style = 0, std::string_view formula = {});
// A parsed formula: the length of its tokens, the tokens, the length of the extra data, the data.
std::string Formula(std::string_view tokens, std::string_view extra = {});
// The formula a range of cells shares, after its first cell's record; an array formula's.
std::string ShrFmla(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn,
                    std::string_view formula);
std::string ArrFmla(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn,
                    std::string_view formula);

// Formula tokens (Ptgs), in the order a formula holds them: operands before what takes them.
namespace ptg {
std::string Op(uint8_t code);  // operators and other one-byte tokens: 0x03 "+" ... 0x15 parentheses
std::string Int(uint16_t value);
std::string Num(double value);
std::string Str(std::string_view utf8);
std::string Bool(bool value);
std::string Err(uint8_t code);
// References with their relative flags; the N forms hold offsets from the formula's cell.
std::string Ref(uint32_t row, uint16_t column, bool rowRelative = true, bool columnRelative = true);
std::string Area(uint32_t firstRow, uint32_t lastRow, uint16_t firstColumn, uint16_t lastColumn);
std::string RefN(int32_t rowOffset, int16_t columnOffset);
std::string Ref3d(uint16_t sheetRange, uint32_t row, uint16_t column);
std::string Area3d(uint16_t sheetRange, uint32_t firstRow, uint32_t lastRow, uint16_t firstColumn, uint16_t lastColumn);
std::string Func(uint16_t number);                    // a fixed number of arguments
std::string FuncVar(uint8_t count, uint16_t number);  // 255: called by the name under its arguments
std::string Name(uint32_t index);                     // 1-based, a BrtName of the workbook
std::string NameX(uint16_t sheetRange, uint32_t index);
std::string Attr(uint8_t kind, std::string_view data = std::string_view("\0\0", 2));
std::string Exp(uint32_t row);  // its column goes into the extra data
}  // namespace ptg
std::string MergeCell(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn);
// The used range Excel stores in front of the cell table.
std::string WsDim(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn);

// The RK form of an integer (30 bits), and of a double whose low 34 bits are zero; `times100`
// marks the value as a hundredth of what is stored.
uint32_t RkInteger(int32_t value, bool times100 = false);
uint32_t RkDouble(double value, bool times100 = false);

// A shared string item: plain text, or with formatting runs and phonetic text after it, which
// a reader must step over.
struct SstItem {
    SstItem(std::string itemText, int itemRuns = 0, std::string itemPhonetic = {})
        : text(std::move(itemText)), runs(itemRuns), phonetic(std::move(itemPhonetic)) {}

    std::string text;
    int runs = 0;
    std::string phonetic;  // empty: none
};
std::string SstItemRecord(const SstItem& item);

struct XlsbSheet {
    // The used range is A1 whatever the cells unless given, as some writers store it.
    XlsbSheet(std::string sheetName, uint32_t sheetState, std::string cellRecords,
              std::string usedRangeRecord = WsDim(0, 0, 0, 0), std::string mergeRecords = {})
        : name(std::move(sheetName)),
          state(sheetState),
          records(std::move(cellRecords)),
          usedRange(std::move(usedRangeRecord)),
          merges(std::move(mergeRecords)) {}

    std::string name;
    uint32_t state = 0;     // 0 visible, 1 hidden, 2 very hidden
    std::string records;    // the cell table's records, BrtRowHdr and cells
    std::string usedRange;  // a BrtWsDim record, or nothing
    std::string merges;     // BrtMergeCell records, written after the cell table as Excel does
};

// A minimal .xlsb: workbook.bin listing the sheets through relationships rId10, rId11, ...,
// one worksheet part per sheet, sharedStrings.bin and styles.bin.
struct Xlsb {
    std::vector<XlsbSheet> sheets;
    std::vector<SstItem> strings;
    std::vector<std::pair<uint16_t, std::string>> formats;  // BrtFmt: id, code
    std::vector<uint16_t> cellXfFormats{0};                 // format id of each cell XF
    std::vector<uint16_t> cellStyleXfFormats{0};            // format id of each cell style XF
    bool date1904 = false;
    bool fullCalcOnLoad = false;     // written in a BrtCalcProp
    std::string externals;           // supporting links, 3-D references and names, after the sheets
    std::string extraBundles;        // more BrtBundleSh records, after the sheets'
    std::string extraRelationships;  // more <Relationship> elements for workbook.bin.rels
    Parts extraParts;

    // A BrtBundleSh record.
    static std::string Bundle(uint32_t state, std::string_view relationshipId, std::string_view name);
    // What goes into externals: supporting links (this workbook, an add-in and the names it
    // brings), the 3-D references (link, first sheet, last sheet) and defined names.
    static std::string SupSelf();
    static std::string SupAddin(const std::vector<std::string>& names);
    struct SheetRange {
        uint32_t link;
        int32_t first;
        int32_t last;
    };
    static std::string ExternSheet(const std::vector<SheetRange>& ranges);
    static std::string DefinedName(std::string_view name);

    std::string workbookPart() const;
    std::string stylesPart() const;
    std::string sharedStringsPart() const;
    static std::string SheetPart(const std::string& records, const std::string& usedRange = WsDim(0, 0, 0, 0),
                                 const std::string& merges = {});
    Parts parts() const;
    QString write(const QString& path) const { return WriteZip(path, parts()); }
};

}  // namespace tonalith::testkit::xlsb
