#pragma once
// Shared by the workbook fuzz targets: reading every sheet the way extraction does, where a
// plain failure is an expected answer and anything else is a finding.

#include "common/failure.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/workbook.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::fuzzing {

inline void ReadEverySheet(WorkbookReader& workbook) {
    for (size_t index = 0; index < workbook.sheets().size(); ++index) {
        SheetTextBuilder sheet;
        try {
            workbook.readSheet(index, sheet);
        } catch (const Failure&) {
            continue;
        } catch (const SheetTooLarge&) {
            continue;
        }
        size_t bytes = 0;
        sheet.writeLines([&](std::string_view line) { bytes += line.size(); });
    }
}

// Splits the input into parts at each separator line, so one input can carry several parts
// of a package while staying readable.
inline std::vector<std::string> SplitParts(std::string_view input, std::string_view separator = "\n====\n") {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = input.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(input.substr(start));
            return parts;
        }
        parts.emplace_back(input.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace tonalith::fuzzing
