// Reads a generated Excel 97-2003 workbook of 65,536 rows by 10 columns (the most such a sheet
// holds): numbers, RK integers, dates and shared strings. Prints cells per second and the peak
// memory of the process.
//
//     build/bin/biff_read [rows]

#include "spreadsheet/biff/biffworkbook.h"
#include "xlswriter.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace xls = tonalith::testkit::xls;

int main(int argc, char** argv) {
    // std::atoi returns 0 for text that is not a number, and the clamp turns that into 1 row. The
    // upper bound keeps every row index within uint16_t.
    const int rows = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 65536) : 65536;
    xls::Workbook book;
    book.formats = {{164, u"yyyy-mm-dd"}, {165, u"#,##0.00"}};
    // The third argument of the cell writers below selects one of these: 1 is the date format and
    // 2 is the two-decimal format.
    book.xfFormats = {0, 164, 165};
    for (int i = 0; i < 5000; ++i)
        book.strings.push_back({u"Customer " + QString::number(i).toStdU16String()});
    std::string cells;
    for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<uint16_t>(r);
        cells += xls::LabelSst(row, 0, 0, static_cast<uint32_t>(r % 5000));
        cells += xls::Rk(row, 1, 1, xls::RkInteger(40000 + r % 3000));
        cells += xls::Number(row, 2, 2, r * 1.37);
        cells +=
            xls::MulRk(row, 3, {{0, xls::RkInteger(r)}, {0, xls::RkInteger(r * 2)}, {2, xls::RkInteger(-r, true)}});
        cells += xls::Number(row, 6, 0, r / 7.0);
        cells += xls::LabelSst(row, 7, 0, static_cast<uint32_t>((r * 7) % 5000));
        cells += xls::FormulaNumber(row, 8, 2, r + 0.5);
        cells += xls::BoolErr(row, 9, 0, r % 2, false);
    }
    book.sheets = {{u"Data", 0, 0, 0x0010, false, cells}};

    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/bench.xls");
    {
        // The file bytes are scoped so they are freed once written.
        const std::string bytes = xls::File(book);
        std::ofstream(path.toStdString(), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("workbook: %d rows x 10 columns, %.1f MB\n", rows, bytes.size() / 1e6);
    }
    // Releases the generation buffers before the timed read. ru_maxrss is a high-water mark, so
    // the peak printed at the end still includes them.
    cells.clear();
    cells.shrink_to_fit();
    book = {};

    const auto start = std::chrono::steady_clock::now();
    auto reader = tonalith::OpenWorkbook(path);
    size_t bytesOut = 0;
    tonalith::SheetTextBuilder builder;
    reader->readSheet(0, builder);
    // Counts one extra byte per line for its line end.
    builder.writeLines([&](std::string_view line) { bytesOut += line.size() + 1; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("read: %.3f s, %.2f million cells per second, %.1f MB of text\n", seconds, rows * 10 / seconds / 1e6,
                bytesOut / 1e6);
    // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    std::printf("peak memory (whole process, generation included): %.0f MB\n", usage.ru_maxrss / 1024.0);
}
