#pragma once
// Delimited text (.csv .tsv .txt) as a one-sheet workbook: the encoding from the byte-order
// mark or the bytes themselves, the separator the file evidently uses, quotes as in RFC 4180,
// and every cell kept exactly as written (no number or date guessing).

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/workbookfile.h"

#include <functional>
#include <memory>

namespace tonalith {

// Streams the whole text, from its first byte, to the sink; may be called more than once.
using ByteSource = std::function<void(const ByteSink& sink)>;

// path names the file in messages and gives the sheet its name (the file name without its
// extension, as Excel names it); its extension breaks a tie between separators.
std::unique_ptr<WorkbookReader> OpenDelimitedText(ByteSource source, const QString& path);
std::unique_ptr<WorkbookReader> OpenDelimitedFile(WorkbookFilePtr file);

// The separator the sample of text (UTF-8, from the start of the file) evidently uses: tab,
// semicolon, comma or pipe; the extension's own when none occurs. The ';' that closes a
// character reference ("&#xa0;", "&nbsp;") is not counted.
char DetectSeparator(std::string_view sample, bool sampleIsWhole, const QString& path);

}  // namespace tonalith
