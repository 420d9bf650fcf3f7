#pragma once
// The record layer of Excel binary workbooks (.xlsb): every part other than the relationships
// and content types is a run of records, each a type, a length and that many bytes. Types and
// lengths are written in seven-bit groups, low group first, with the high bit of each byte
// saying that another byte follows: one or two bytes for the type, one to four for the length.

#include "spreadsheet/package.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tonalith::xlsb {

// The record types this program reads; everything else is stepped over unread.
namespace record {
// Worksheet cells.
inline constexpr uint16_t RowHdr = 0;
inline constexpr uint16_t CellBlank = 1;
inline constexpr uint16_t CellRk = 2;
inline constexpr uint16_t CellError = 3;
inline constexpr uint16_t CellBool = 4;
inline constexpr uint16_t CellReal = 5;
inline constexpr uint16_t CellSt = 6;
inline constexpr uint16_t CellIsst = 7;
inline constexpr uint16_t FmlaString = 8;
inline constexpr uint16_t FmlaNum = 9;
inline constexpr uint16_t FmlaBool = 10;
inline constexpr uint16_t FmlaError = 11;
inline constexpr uint16_t WsDim = 148;
inline constexpr uint16_t BeginSheetData = 145;
inline constexpr uint16_t EndSheetData = 146;
inline constexpr uint16_t MergeCell = 176;  // after the cell table, between BrtBeginMergeCells and BrtEndMergeCells
// The formula of an array formula's or a shared formula's cells, after the first of them.
inline constexpr uint16_t ArrFmla = 426;
inline constexpr uint16_t ShrFmla = 427;
// Shared strings.
inline constexpr uint16_t SstItem = 19;
inline constexpr uint16_t BeginSst = 159;
inline constexpr uint16_t EndSst = 160;
// Styles.
inline constexpr uint16_t Fmt = 44;
inline constexpr uint16_t Xf = 47;
inline constexpr uint16_t BeginFmts = 615;
inline constexpr uint16_t EndFmts = 616;
inline constexpr uint16_t BeginCellXfs = 617;
inline constexpr uint16_t EndCellXfs = 618;
inline constexpr uint16_t BeginCellStyleXfs = 626;
inline constexpr uint16_t EndCellStyleXfs = 627;
// Workbook.
inline constexpr uint16_t BeginBook = 131;
inline constexpr uint16_t EndBook = 132;
inline constexpr uint16_t BeginBundleShs = 143;
inline constexpr uint16_t EndBundleShs = 144;
inline constexpr uint16_t WbProp = 153;
inline constexpr uint16_t BundleSh = 156;
inline constexpr uint16_t CalcProp = 157;
// What formulas name: defined names, supporting links with their add-in names, and the sheets
// of 3-D references.
inline constexpr uint16_t Name = 39;
inline constexpr uint16_t SupBookSrc = 355;
inline constexpr uint16_t SupSelf = 357;
inline constexpr uint16_t SupSame = 358;
inline constexpr uint16_t PlaceholderName = 361;
inline constexpr uint16_t ExternSheet = 362;
inline constexpr uint16_t SupAddin = 667;
}  // namespace record

// Where records come from, for failure descriptions: the file and the part inside it.
struct PartPlace {
    QString path;
    std::string part;
};

// Throws the failure for a damaged part: "<path> cannot be read: the file is damaged (<what>
// in <part>)."
[[noreturn]] void Damaged(const PartPlace& place, const QString& what);

// A record whose data a reader wants: the handler sees the whole of it at once.
using RecordHandler = std::function<void(uint16_t type, std::string_view data)>;

// Cuts a part into records as its bytes arrive, in pieces of any size. Records whose type is
// not wanted are counted past without being kept, however long they say they are; a wanted
// record longer than a record can sensibly be is damage.
class RecordStream {
public:
    RecordStream(const PartPlace& place, std::function<bool(uint16_t)> wanted, RecordHandler handler);

    void feed(const char* data, size_t size);
    // The part has ended: a record cut off by its end is damage.
    void finish();

    // Longest wanted record: a shared string of 32,767 characters with every character in a
    // run of its own and phonetic text is well below this.
    static constexpr uint32_t MaxRecordBytes = 4u << 20;

private:
    // Reads a header from bytes; returns its size, 0 when more bytes are needed.
    size_t header(const unsigned char* bytes, size_t size, uint16_t& type, uint32_t& length) const;
    void begin(uint16_t type, uint32_t length);

    const PartPlace& m_place;
    std::function<bool(uint16_t)> m_wanted;
    RecordHandler m_handler;
    std::string m_head;  // header bytes waiting for the rest of their header
    std::string m_body;  // a wanted record waiting for the rest of its data
    uint16_t m_type = 0;
    uint32_t m_need = 0;  // bytes the record in m_body still lacks
    uint64_t m_skip = 0;  // bytes of an unwanted record still to step over
    bool m_inBody = false;
};

// Streams one part of the package through a RecordStream.
void ReadRecords(Package& package, const std::string& part, const std::function<bool(uint16_t)>& wanted,
                 const RecordHandler& handler);

// UTF-16 code units, little-endian, as UTF-8 cut at a cell's size; characters that cannot stand
// alone become U+FFFD.
std::string WideText(std::string_view units);

// Reads the fields of one record, little-endian. Reading past its end is damage.
class RecordReader {
public:
    RecordReader(std::string_view data, uint16_t type, const PartPlace& place)
        : m_data(data), m_type(type), m_place(place) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    double f64();
    void skip(size_t count);
    size_t remaining() const { return m_data.size() - m_at; }
    // Every byte not read yet.
    std::string_view rest();

    // A length-prefixed UTF-16 string (character count, then the characters) as UTF-8, cut
    // at a cell's size; characters that cannot stand alone become U+FFFD.
    std::string wideString();
    // The same, where a count of 0xFFFFFFFF stands for no string at all.
    std::optional<std::string> nullableWideString();

private:
    std::string_view take(size_t count);

    std::string_view m_data;
    size_t m_at = 0;
    uint16_t m_type;
    const PartPlace& m_place;
};

}  // namespace tonalith::xlsb
