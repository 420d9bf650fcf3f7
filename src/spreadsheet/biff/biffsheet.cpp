// The cell records of one worksheet, turned into the text each cell displays.

#include "spreadsheet/biff/biffsheet.h"
#include "spreadsheet/biff/biffcompound.h"
#include "spreadsheet/displaytext.h"
#include "spreadsheet/numberformat/numberformat.h"
#include "spreadsheet/rknumber.h"
#include "spreadsheet/workbookfailure.h"

namespace tonalith::biff {
namespace {

class CellWriter {
public:
    CellWriter(Globals& globals, CellSink& out) : m_globals(globals), m_out(out) {}

    // A cell that shows nothing still counts for where the used range starts.
    void blank(uint32_t row, uint32_t column) { m_out.note(row, column); }

    void number(uint32_t row, uint32_t column, uint16_t xf, double value) {
        m_out.note(row, column);
        m_out.showNumber(row, column, value, formatOf(xf), m_globals.date1904);
    }

    void text(uint32_t row, uint32_t column, uint16_t xf, std::string_view value) {
        // The code's own text section, as its parse finds it: the .xls reader has always shown
        // text this way, and CellFormat::text's quicker look at the code's characters misses a
        // text section in a few odd codes ("@" after _" or *").
        const CellFormat& format = formatOf(xf);
        if (format.isGeneral())
            show(row, column, value);
        else
            show(row, column, numfmt::formatText(value, format.code()));
    }

    // Booleans and errors show as they are, whatever the cell's format.
    void plain(uint32_t row, uint32_t column, std::string_view value) { show(row, column, value); }

private:
    void show(uint32_t row, uint32_t column, std::string_view value) {
        m_out.note(row, column);
        m_out.show(row, column, value);
    }

    // A style the file does not define shows General.
    const CellFormat& formatOf(uint16_t xf) const {
        static const CellFormat general;
        return xf < m_globals.xfFormats.size() ? m_globals.xfFormats[xf] : general;
    }

    Globals& m_globals;
    CellSink& m_out;
};

struct CellHead {
    uint16_t row = 0, column = 0, xf = 0;
};

CellHead readHead(ByteReader& in) {
    CellHead head;
    head.row = in.u16();
    head.column = in.u16();
    head.xf = in.u16();
    return head;
}

}  // namespace

void ReadSheetCells(std::string_view stream, const SheetEntry& sheet, Globals& globals, CellSink& out) {
    CellWriter cells(globals, out);
    RecordCursor cursor(stream.substr(0, sheet.end), sheet.offset);
    Record record;
    // A formula whose result is text keeps it in the STRING record that follows it.
    CellHead pendingString;
    bool stringPending = false;
    int depth = 0;
    while (cursor.next(record)) {
        if (record.type == RecordType::Bof) {
            ++depth;  // depth 2 and more: a chart embedded in the sheet
            continue;
        }
        if (record.type == RecordType::Eof) {
            if (--depth <= 0)
                return;
            continue;
        }
        if (depth != 1)
            continue;
        switch (record.type) {
        case RecordType::LabelSst: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            const uint32_t index = in.u32();
            if (index >= globals.strings.size())
                throw FormatError{FormatError::Kind::Damaged, MissingSharedString};
            cells.text(head.row, head.column, head.xf, globals.strings[index]);
            break;
        }
        case RecordType::Label:
        case RecordType::RString: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            const std::string value =
                globals.version == 8 ? ReadUnicodeString(in, 2) : ReadByteString(in, 2, globals.codepage);
            cells.text(head.row, head.column, head.xf, value);
            break;
        }
        case RecordType::Number: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            cells.number(head.row, head.column, head.xf, in.f64());
            break;
        }
        case RecordType::Rk: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            cells.number(head.row, head.column, head.xf, DecodeRk(in.u32()));
            break;
        }
        case RecordType::MulRk: {
            ByteReader in(record.data);
            const uint16_t row = in.u16();
            const uint32_t first = in.u16();
            // Six bytes per cell between the first column and the closing last-column field.
            const uint64_t count = in.remaining() >= 2 ? (in.remaining() - 2) / 6 : 0;
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t xf = in.u16();
                cells.number(row, first + i, xf, DecodeRk(in.u32()));
            }
            break;
        }
        case RecordType::BoolErr: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            const uint8_t value = in.u8();
            const bool isError = in.u8() != 0;
            cells.plain(head.row, head.column, isError ? ErrorCodeText(value) : (value ? "TRUE" : "FALSE"));
            break;
        }
        case RecordType::Formula: {
            ByteReader in(record.data);
            const CellHead head = readHead(in);
            stringPending = false;
            const std::string_view result = in.bytes(8);
            const auto byteAt = [&](int i) { return static_cast<uint8_t>(result[i]); };
            if (byteAt(6) != 0xFF || byteAt(7) != 0xFF) {
                ByteReader number(result);
                cells.number(head.row, head.column, head.xf, number.f64());
                break;
            }
            switch (byteAt(0)) {
            case 0:
                pendingString = head;
                stringPending = true;
                break;
            case 1: cells.plain(head.row, head.column, byteAt(2) ? "TRUE" : "FALSE"); break;
            case 2: cells.plain(head.row, head.column, ErrorCodeText(byteAt(2))); break;
            default: cells.blank(head.row, head.column); break;  // 3: an empty text
            }
            break;
        }
        case RecordType::String: {
            if (!stringPending)
                break;
            ByteReader in(cursor.withContinues(record));
            const std::string value =
                globals.version == 8 ? ReadUnicodeString(in, 2) : ReadByteString(in, 2, globals.codepage);
            cells.text(pendingString.row, pendingString.column, pendingString.xf, value);
            stringPending = false;
            break;
        }
        // Blank cells show nothing, but they are cells of the used range; a record too short
        // to say where it is counts for nothing.
        case RecordType::Blank:
        case RecordType::MulBlank: {
            if (record.data.size() < 6)
                break;
            ByteReader in(record.data);
            const uint16_t row = in.u16();
            cells.blank(row, in.u16());
            break;
        }
        case RecordType::Dimensions: {
            // The used range: first row, last row + 1, first column, last column + 1; rows take
            // four bytes from Excel 97 on. An empty sheet stores an empty range, and a record too
            // short to hold one is taken for none.
            if (record.data.size() < (globals.version == 8 ? 12u : 8u))
                break;
            ByteReader in(record.data);
            CellArea range;
            uint32_t rowEnd = 0, columnEnd = 0;
            if (globals.version == 8) {
                range.firstRow = in.u32();
                rowEnd = in.u32();
            } else {
                range.firstRow = in.u16();
                rowEnd = in.u16();
            }
            range.firstColumn = in.u16();
            columnEnd = in.u16();
            if (rowEnd > range.firstRow && columnEnd > range.firstColumn) {
                range.lastRow = rowEnd - 1;
                range.lastColumn = columnEnd - 1;
                out.setUsedRange(range);
            }
            break;
        }
        default: break;  // blanks, layout and everything else show no value
        }
    }
    Damaged("a sheet ends too early");
}

}  // namespace tonalith::biff
