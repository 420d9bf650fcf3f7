#pragma once
// The built-in spreadsheet engine: opens a workbook of any supported kind and saves each
// sheet as Excel's "Text (Tab delimited)" would, one line per row.

#include "spreadsheet/sheettext.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tonalith {

struct SheetInfo {
    std::string name;  // UTF-8
    bool hidden = false;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // Worksheets in workbook order (hidden ones included; chart and dialog sheets left out).
    virtual const std::vector<SheetInfo>& sheets() const = 0;
    // Feeds every cell of sheet `index` (0-based, into sheets()) with its displayed text.
    // Throws Failure with a plain description when the sheet cannot be read.
    virtual void readSheet(size_t index, SheetTextBuilder& out) = 0;
    // Formula cells of the sheets read so far that hold no result and could not be
    // calculated: they show nothing.
    virtual size_t formulasNotCalculated() const { return 0; }
};

// Opens a workbook by its content (not only its name). Throws Failure whose description
// names the file and the reason in plain words (unsupported kind, password protected,
// damaged, not what its name says).
std::unique_ptr<WorkbookReader> OpenWorkbook(const QString& path);

// Whether the file is an XML document that is no workbook (neither XML Spreadsheet 2003 nor
// flat OpenDocument): notes or settings that OpenWorkbook refuses as such. Reads only the
// file's head; false when it cannot be read, so that reading it tells why.
bool IsXmlOtherThanWorkbook(const QString& path);

}  // namespace tonalith
