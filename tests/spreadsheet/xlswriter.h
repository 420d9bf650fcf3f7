#pragma once
// Builds small legacy Excel workbooks in memory for tests: the records of a workbook stream and
// the compound document around it. Each sheet is given as raw cell records, so a test can put
// exactly the records it is about into a file.

#include "support/compoundfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonalith::testkit::xls {

std::string U16(uint16_t value);
std::string U32(uint32_t value);
std::string F64(double value);
// One record: type, length, data.
std::string Rec(uint16_t type, std::string_view data);

// Cell records (BIFF8 unless the name says otherwise).
std::string Number(uint16_t row, uint16_t column, uint16_t xf, double value);
std::string Rk(uint16_t row, uint16_t column, uint16_t xf, uint32_t rk);
std::string MulRk(uint16_t row, uint16_t firstColumn, const std::vector<std::pair<uint16_t, uint32_t>>& cells);
std::string LabelSst(uint16_t row, uint16_t column, uint16_t xf, uint32_t index);
std::string Label(uint16_t row, uint16_t column, uint16_t xf, std::u16string_view text);
std::string Label5(uint16_t row, uint16_t column, uint16_t xf, std::string_view bytes);
std::string Blank(uint16_t row, uint16_t column, uint16_t xf);
std::string BoolErr(uint16_t row, uint16_t column, uint16_t xf, uint8_t value, bool isError);
std::string FormulaNumber(uint16_t row, uint16_t column, uint16_t xf, double value);
// Result kinds: 0 text (a STRING record follows), 1 boolean, 2 error, 3 empty text.
std::string FormulaSpecial(uint16_t row, uint16_t column, uint16_t xf, uint8_t kind, uint8_t value = 0);
std::string StringResult(std::u16string_view text);

// The RK form of an integer, and of a double whose low 34 bits are zero; `times100` marks the
// value as a hundredth of what is stored.
uint32_t RkInteger(int32_t value, bool times100 = false);
uint32_t RkDouble(double value, bool times100 = false);

struct SstString {
    std::u16string text;
    int runs = 0;           // rich-text runs to store after the characters
    uint32_t phonetic = 0;  // bytes of phonetic data to store after the runs
};

struct Sheet {
    std::u16string name;
    uint8_t visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
    uint8_t kind = 0;        // 0 worksheet or dialog, 1 macro, 2 chart, 6 module
    uint16_t bofKind = 0x0010;
    bool dialog = false;
    std::string cells;  // cell records, in order
};

struct Workbook {
    int version = 8;  // 8 or 5
    bool date1904 = false;
    int codepage = -1;  // no CODEPAGE record when negative
    bool password = false;
    std::vector<std::pair<uint16_t, std::u16string>> formats;  // FORMAT records
    std::vector<uint16_t> xfFormats{0};                        // XF index -> format id
    std::vector<SstString> strings;
    size_t maxRecord = 8224;  // longest record data; CONTINUE records carry the rest
    std::vector<Sheet> sheets;

    std::string stream() const;
};

using testkit::CompoundFile;
using Stream = testkit::CompoundStream;

// The workbook inside a compound document, under the stream name its version uses.
std::string File(const Workbook& book);

}  // namespace tonalith::testkit::xls
