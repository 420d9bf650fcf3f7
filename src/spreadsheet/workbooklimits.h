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
// Cells one sheet may hold once repeats are expanded, the text they may hold together, and
// shared strings per workbook. Fuzzing builds use lower ceilings so that inputs reaching them
// stay quick; the checks themselves are the same.
// A reader that holds all sheets at once (ODF) keeps to the workbook ceilings as well.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint64_t MaxCellsPerSheet = 1ull << 20;
inline constexpr uint64_t MaxSheetTextBytes = 64ull << 20;
inline constexpr uint64_t MaxCellsPerWorkbook = 2ull << 20;
inline constexpr uint64_t MaxWorkbookTextBytes = 128ull << 20;
#else
inline constexpr uint64_t MaxCellsPerSheet = 32ull << 20;
inline constexpr uint64_t MaxSheetTextBytes = 1ull << 30;
inline constexpr uint64_t MaxCellsPerWorkbook = 64ull << 20;
inline constexpr uint64_t MaxWorkbookTextBytes = 2ull << 30;
#endif
inline constexpr uint64_t MaxSharedStrings = 32ull << 20;
inline constexpr uint64_t MaxSharedStringBytes = 1ull << 30;
inline constexpr uint64_t MaxStyles = 1u << 20;

}  // namespace tonalith::limits
