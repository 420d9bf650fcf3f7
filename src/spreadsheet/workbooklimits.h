#pragma once
// Bounds that keep a hostile or damaged workbook from exhausting memory or time. Each is far
// above what any real workbook needs; crossing one makes the reader give up with a plain
// description instead of trying to go on.

#include <cstdint>

namespace tonalith::limits {

// Excel's own sheet size: 1,048,576 rows by 16,384 columns (A to XFD).
inline constexpr uint32_t MaxRows = 1u << 20;
inline constexpr uint32_t MaxColumns = 1u << 14;

// Zip packages (.xlsx, .ods).
inline constexpr uint64_t MaxZipEntries = 100000;
inline constexpr uint64_t MaxEntryBytes = 4ull << 30;    // one part, uncompressed
inline constexpr uint64_t MaxPackageBytes = 8ull << 30;  // all parts read from one package
// Deflate cannot shrink real XML much beyond 100:1; zip bombs sit near 1000:1. The ratio is
// only held against parts large enough to matter.
inline constexpr uint64_t MaxCompressionRatio = 500;
inline constexpr uint64_t RatioCheckFloor = 16ull << 20;

// Text held for one cell or one shared string: Excel keeps at most 32,767 characters per cell,
// which is at most four times as many UTF-8 bytes.
inline constexpr uint32_t MaxCellTextBytes = 4 * 32767;
// What a reader holds in memory at once. Together they keep the reading of any workbook, real
// or hostile, to some 256 MB: cells take 20 bytes each (and 4 more while put in order), text
// that repeats (a shared string, a repeated ODF cell) is held once, and the text of a sheet,
// the shared strings and the merged areas have their own ceilings. A reader that holds all
// sheets at once (ODF) keeps to the workbook ceilings as well. Fuzzing builds use lower
// ceilings so that inputs reaching them stay quick; the checks themselves are the same.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint64_t MaxCellsPerSheet = 1ull << 20;
inline constexpr uint64_t MaxSheetTextBytes = 16ull << 20;
inline constexpr uint64_t MaxCellsPerWorkbook = 2ull << 20;
inline constexpr uint64_t MaxWorkbookTextBytes = 32ull << 20;
#else
inline constexpr uint64_t MaxCellsPerSheet = 4ull << 20;
inline constexpr uint64_t MaxSheetTextBytes = 48ull << 20;
inline constexpr uint64_t MaxCellsPerWorkbook = 4ull << 20;
inline constexpr uint64_t MaxWorkbookTextBytes = 48ull << 20;
#endif
// Cells read into the formula book to calculate formulas, beside the sheet being read: each
// takes some 64 bytes (and twice that while the book grows), its text as much again where
// longer than 15 bytes, so the book stays within about 128 MB of cells and 32 MB of text.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint64_t MaxFormulaBookCells = 256ull << 10;
#else
inline constexpr uint64_t MaxFormulaBookCells = 1ull << 20;
#endif
inline constexpr uint64_t MaxFormulaBookTextBytes = 32ull << 20;
inline constexpr uint64_t MaxMergedAreas = 1ull << 20;
inline constexpr uint64_t MaxSharedStrings = 2ull << 20;
inline constexpr uint64_t MaxSharedStringBytes = 32ull << 20;
inline constexpr uint64_t MaxStyles = 1u << 20;
// Sheets of one workbook (LibreOffice's own ceiling); each costs a little even when empty.
inline constexpr uint64_t MaxSheets = 10000;
// One line of a sheet's text, built whole before it is written.
inline constexpr uint64_t MaxLineBytes = 16ull << 20;
// The workbook stream of an Excel 97-2003 file, read into memory (Excel's own files of 65,536
// rows by 256 columns stay far below it).
inline constexpr uint64_t MaxBiffStreamBytes = 128ull << 20;

}  // namespace tonalith::limits
