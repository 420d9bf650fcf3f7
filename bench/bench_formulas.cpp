// The cost of calculating formulas while a workbook is read, on workbooks generated here.
//   bench_formulas generate FOLDER   writes into FOLDER:
//     mixed-stored.xlsx, mixed.xlsx  100,000 formulas (short SUMs, exact VLOOKUPs into a
//                                    1,000-row table, IFs, arithmetic), with and without their
//                                    stored results
//     running.xlsx                   running totals, =SUM($A$1:A1) filled down 100,000 rows
//     big.xlsx, big-formula.xlsx     three sheets of 2 million cells, without and with one
//                                    formula to calculate
//   bench_formulas read FILE         reads every sheet: time, peak memory, formulas left out
// Each read runs in a process of its own (see bench_formulas.sh), so that peak memory is the
// reader's alone.
#include "common/failure.h"
#include "spreadsheet/sheetexport.h"

#include <QFile>
#include <QString>

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string Pkg = "http://schemas.openxmlformats.org/package/2006/relationships";

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::string columnName(int column) {
    std::string name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

// A workbook of the named sheets, each given as its <sheetData> rows, without styles or
// shared strings.
void writeXlsx(const QString& path, const std::vector<std::pair<std::string, std::string>>& sheets) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string workbook = "<workbook xmlns=\"" + Ns + "\" xmlns:r=\"" + Rel + "\"><sheets>";
    std::string rels = "<Relationships xmlns=\"" + Pkg + "\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + Rel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + Ns + "\"><sheetData>" +
                                                                   sheets[i].second + "</sheetData></worksheet>");
    }
    parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    parts.emplace_back("_rels/.rels", "<Relationships xmlns=\"" + Pkg + "\"><Relationship Id=\"rId1\" Type=\"" + Rel +
                                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("cannot add " + name);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string valueCell(const std::string& place, double value) {
    return "<c r=\"" + place + "\"><v>" + number(value) + "</v></c>";
}

// A formula, with its result when stored, as a script or Excel writes it.
std::string formulaCell(const std::string& place, const std::string& formula, double result, bool stored) {
    return "<c r=\"" + place + "\"><f>" + formula + "</f>" + (stored ? "<v>" + number(result) + "</v>" : "") + "</c>";
}

constexpr int MixedRows = 25000;  // four formulas a row
constexpr int LookupRows = 1000;

void generateMixed(const QString& path, bool stored) {
    std::string lookup;
    for (int r = 1; r <= LookupRows; ++r) {
        const std::string n = std::to_string(r);
        lookup += "<row r=\"" + n + "\">" + valueCell("A" + n, r) + valueCell("B" + n, r * 1.5) + "</row>";
    }
    std::string sheet;
    sheet.reserve(size_t(MixedRows) * 400);
    for (int r = 1; r <= MixedRows; ++r) {
        const std::string n = std::to_string(r);
        const double a = r % LookupRows + 1;
        const double b = r % 17;
        sheet += "<row r=\"" + n + "\">" + valueCell("A" + n, a) + valueCell("B" + n, b);
        sheet += formulaCell("C" + n, "SUM(A" + n + ":B" + n + ")", a + b, stored);
        sheet += formulaCell("D" + n, "VLOOKUP(A" + n + ",Lookup!$A$1:$B$1000,2,FALSE)", a * 1.5, stored);
        sheet +=
            formulaCell("E" + n, "IF(A" + n + "&gt;B" + n + ",A" + n + "-B" + n + ",0)", a > b ? a - b : 0, stored);
        sheet += formulaCell("F" + n, "A" + n + "*2+B" + n + "/4", a * 2 + b / 4, stored);
        sheet += "</row>";
    }
    writeXlsx(path, {{"Mixed", sheet}, {"Lookup", lookup}});
}

constexpr int RunningRows = 100000;

void generateRunning(const QString& path) {
    std::string sheet;
    sheet.reserve(size_t(RunningRows) * 80);
    for (int r = 1; r <= RunningRows; ++r) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\">" + valueCell("A" + n, r % 100) +
                 formulaCell("B" + n, "SUM($A$1:A" + n + ")", 0, false) + "</row>";
    }
    writeXlsx(path, {{"Totals", sheet}});
}

// Three sheets of 200,000 rows by 10 columns; with a formula, a small first sheet adds up a
// few cells of the first large one.
void generateBig(const QString& path, bool withFormula) {
    std::vector<std::pair<std::string, std::string>> sheets;
    sheets.emplace_back("Summary",
                        "<row r=\"1\">" +
                            (withFormula ? formulaCell("A1", "SUM(Part1!A1:J10)", 0, false) : valueCell("A1", 1)) +
                            "</row>");
    for (int s = 1; s <= 3; ++s) {
        std::string sheet;
        sheet.reserve(size_t(200000) * 300);
        for (int r = 1; r <= 200000; ++r) {
            const std::string n = std::to_string(r);
            sheet += "<row r=\"" + n + "\">";
            for (int c = 0; c < 10; ++c)
                sheet += valueCell(columnName(c) + n, r * 10 + c + s);
            sheet += "</row>";
        }
        sheets.emplace_back("Part" + std::to_string(s), std::move(sheet));
    }
    writeXlsx(path, sheets);
}

int read(const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    auto workbook = tonalith::OpenWorkbook(path);
    size_t cells = 0;
    for (size_t index = 0; index < workbook->sheets().size(); ++index) {
        tonalith::SheetTextBuilder sheet;
        workbook->readSheet(index, sheet);
        cells += sheet.cellCount();
        sheet.writeLines([](std::string_view) {});
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Processor time too: on a machine busy with other work the elapsed time says little.
    const double processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    std::printf(
        "%s: %zu cells in %.3f s (%.3f s of processor time), peak memory %.0f MB, %zu formulas not "
        "calculated\n",
        qUtf8Printable(path), cells, seconds, processor, peakMegabytes(), workbook->formulasNotCalculated());
    std::printf("seconds=%.3f processor=%.3f megabytes=%.0f\n", seconds, processor, peakMegabytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "generate" && argc == 3) {
            const QString folder = QString::fromLocal8Bit(argv[2]);
            generateMixed(folder + QStringLiteral("/mixed-stored.xlsx"), true);
            generateMixed(folder + QStringLiteral("/mixed.xlsx"), false);
            generateRunning(folder + QStringLiteral("/running.xlsx"));
            generateBig(folder + QStringLiteral("/big.xlsx"), false);
            generateBig(folder + QStringLiteral("/big-formula.xlsx"), true);
            return 0;
        }
        if (command == "read" && argc == 3)
            return read(QString::fromLocal8Bit(argv[2]));
    } catch (const tonalith::Failure& failure) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(failure.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_formulas generate FOLDER | read FILE\n");
    return 2;
}
