// The cost of reading a workbook as tables next to reading it as rows: the whole reading stage
// (the workbook opened, every sheet's text written and gathered) of a generated workbook whose
// sheets each hold one table of budget lines, with numbers, dates and notes. Goal: the table
// reading takes under 10% longer than the rows.
//   bench_tablereading [ROWS]   rows per sheet (default 100,000), three sheets
#include "conversion/extraction.h"
#include "workbookfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tonalith;

namespace {

std::string inlineCell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string numberCell(const std::string& ref, const std::string& value, int style = 0) {
    return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" + value + "</v></c>";
}

// A title, a heading row and `rows` lines: item, amount, share, a date, a count and, on every
// third line, a note.
std::string tableSheet(int rows) {
    static const char* const items[] = {"Rent", "Food", "Car ins.", "Phone", "Power", "Water", "Books", "Travel"};
    std::string body = "<sheetData><row r=\"1\">" + inlineCell("A1", "Monthly costs") + "</row><row r=\"2\">";
    const char* const headings[] = {"Item", "Amount", "Share", "Paid on", "Count", "Note"};
    for (int c = 0; c < 6; ++c)
        body += inlineCell(std::string(1, static_cast<char>('A' + c)) + "2", headings[c]);
    body += "</row>";
    for (int r = 3; r < rows + 3; ++r) {
        const std::string n = std::to_string(r);
        body += "<row r=\"" + n + "\">" + inlineCell("A" + n, items[r % 8]) +
                numberCell("B" + n, std::to_string(r % 2000) + ".5", 1) +
                numberCell("C" + n, "0." + std::to_string(r % 97), 2) +
                numberCell("D" + n, std::to_string(45000 + r % 900), 3) + numberCell("E" + n, std::to_string(r % 40));
        if (r % 3 == 0)
            body += inlineCell("F" + n, "paid yearly");
        body += "</row>";
    }
    return body + "</sheetData>";
}

double secondsToRead(const QString& workbook, const QString& folder, SheetReading reading) {
    const auto start = std::chrono::steady_clock::now();
    const Extraction read = ReturnDocumentString(workbook, folder, {}, reading);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read.gathered) {
        std::fprintf(stderr, "bench_tablereading: the workbook was not read: %s\n", qPrintable(read.failure));
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    testkit::Xlsx xlsx;
    xlsx.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>";
    xlsx.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"10\"/><xf numFmtId=\"14\"/>";
    const std::string sheet = tableSheet(rows);
    xlsx.sheets = {{"Costs", sheet, ""}, {"Costs 2", sheet, ""}, {"Costs 3", sheet, ""}};
    const QString workbook = xlsx.write(dir.path() + QStringLiteral("/bench.xlsx"));
    const QString folder = dir.path() + QStringLiteral("/run");
    QDir().mkpath(folder);

    // The best of five each, taken in turns so that both see the same machine.
    double best[2] = {1e9, 1e9};
    qint64 bytes[2] = {0, 0};
    for (int round = 0; round < 5; ++round)
        for (int table = 0; table < 2; ++table) {
            best[table] = std::min(
                best[table], secondsToRead(workbook, folder, table ? SheetReading::AsTable : SheetReading::AsShown));
            bytes[table] = QFileInfo(folder + QStringLiteral("/output.txt")).size();
        }
    std::printf(
        "3 sheets of %d rows: as rows %.3f s (%lld bytes of text), as tables %.3f s (%lld bytes): %+.1f%% "
        "(goal: under +10%%)\n",
        rows, best[0], static_cast<long long>(bytes[0]), best[1], static_cast<long long>(bytes[1]),
        100.0 * (best[1] / best[0] - 1));
    return 0;
}
