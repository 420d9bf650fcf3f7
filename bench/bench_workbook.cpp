// Reading speed and peak memory of the spreadsheet engine on a large generated workbook.
//   bench_workbook generate FOLDER [ROWS]   writes FOLDER/bench.xlsx, bench.xlsb and bench.ods,
//                                           and bench-formulas.xlsx (100,000 formulas to calculate)
//   bench_workbook read FILE                reads every sheet as the engine saves it
// Each read runs in a process of its own (see bench_workbook.sh) so that peak memory is the
// reader's alone. Goal: at least 2 million cells per second and under 150 MB.
#include "common/failure.h"
#include "spreadsheet/sheetexport.h"
#include "xlsbwriter.h"

#include <QFile>
#include <QString>

#include <ctime>

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Every generator writes this many cells per row, in columns 0 to 9. The binary workbook's
// dimension record declares the same width.
constexpr int Columns = 10;
// Size of the shared-string table. Row r refers to entry r % 1000, so every index stays inside the
// table: row 1000 uses entry 0 and row 1001 uses entry 1.
constexpr int DistinctWords = 1000;

// Peak resident memory of this process, in megabytes.
double peakMegabytes() {
    // VmHWM in /proc/self/status is the resident high-water mark in kilobytes, for example "VmHWM:
    // 153600 kB". std::stod skips the leading blanks and stops at " kB", giving 153600 / 1024 =
    // 150.0 MB.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    // Reached when the file cannot be opened or has no VmHWM line.
    return 0;
}

// Single letters only: 0 gives "A" and 9 gives "J", which covers the ten columns written here.
std::string columnName(int column) { return std::string(1, static_cast<char>('A' + column)); }

// The libzip buffer sources are given a free flag of 0, so libzip does not take the bytes and
// reads them only when zip_close runs. The parts must stay alive until this function returns, and
// they do.
void writeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    int error = 0;
    // ZIP_TRUNCATE empties an existing archive at the path, so a second generate run replaces the
    // earlier file.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one.
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("cannot add " + name);
    }
    // The archive is written here, so disk errors surface at this point rather than at
    // zip_file_add.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A workbook of one sheet "Data" with the styles the generated cells use.
void writeOneSheetXlsx(const QString& path, const std::string& sheet, const std::string& strings) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    // The package relationships lead to the workbook, and the workbook relationships lead to the
    // sheet, styles and shared strings. The five cellXfs entries are indexed 0 to 4, so a cell's
    // s="k" picks the k-th xf and its numFmtId: s="1" gives 14, and s="4" gives the custom format
    // 164.
    writeZip(path, {
                       {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                       {"xl/workbook.xml",
                        "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                            "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                       {"xl/_rels/workbook.xml.rels",
                        "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                            "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
                            "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
                       {"xl/styles.xml",
                        "<styleSheet xmlns=\"" + ns +
                            "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
                            "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"2\"/>"
                            "<xf numFmtId=\"9\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
                       {"xl/sharedStrings.xml", strings},
                       {"xl/worksheets/sheet1.xml", sheet},
                   });
}

// Per row: a shared string, a date, whole numbers, decimals, a percentage, a currency amount.
void generateXlsx(const QString& path, int rows) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string strings = "<sst xmlns=\"" + ns + "\">";
    for (int i = 0; i < DistinctWords; ++i)
        strings += "<si><t>Item " + std::to_string(i) + "</t></si>";
    strings += "</sst>";
    std::string sheet = "<worksheet xmlns=\"" + ns + "\"><sheetData>";
    // Reserves a per-row estimate of XML so the 200,000-row default grows without repeated
    // reallocation.
    sheet.reserve(static_cast<size_t>(rows) * 330);
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\">";
        // Appends one cell to the row being built, using the row number n captured for this row.
        // For example, column 3 in row 12 gets r="D12".
        auto cell = [&](int column, const char* attributes, const std::string& value) {
            sheet += "<c r=\"" + columnName(column) + n + "\"" + attributes + "><v>" + value + "</v></c>";
        };
        // t="s" makes the value an index into the shared strings rather than a number.
        cell(0, " t=\"s\"", std::to_string(r % DistinctWords));
        // Style 1 is the date style; the values cycle through the serials 40000 to 44999.
        cell(1, " s=\"1\"", std::to_string(40000 + r % 5000));
        cell(2, "", std::to_string(r));
        // The remainder keeps these whole numbers below 1000003 while still varying from row to
        // row.
        cell(3, "", std::to_string(r * 37 % 1000003));
        cell(4, " s=\"2\"", std::to_string(r) + ".25");
        cell(5, " s=\"2\"", std::to_string(r % 977) + ".5");
        // Row 50 gives "0.50" and row 5 gives "0.5", so the percentage values have one or two
        // decimals.
        cell(6, " s=\"3\"", "0." + std::to_string(r % 100));
        cell(7, " s=\"4\"", std::to_string(r * 3) + ".99");
        cell(8, "", std::to_string(r) + ".125");
        // Also style 1, but the ".5" adds a fraction, so this column carries a date with a time
        // part.
        cell(9, " s=\"1\"", std::to_string(43000 + r % 700) + ".5");
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The shared strings are passed in as a finished part, and writeOneSheetXlsx adds the package,
    // workbook and styles around them.
    writeOneSheetXlsx(path, sheet, strings);
}

// Formulas as a script writes them, without stored results: two numbers per row, then two
// formulas that read them (and the one before), 100,000 formula cells in all for 50,000 rows.
constexpr int FormulaRows = 50000;

// Each formula cell has an empty <v>, so it has no stored result and must be calculated on
// reading. Row 1 gives C1 = 1 * 1.5 + 1 = 2.5 and D1 = ROUND(2.5 / 3, 2) = 0.83. Row 100 gives
// C100 = 100 * 9.5 + 1 = 951, so D100 = SUM(100, 9.5, 951) = 1060.5.
void generateFormulasXlsx(const QString& path) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string sheet = "<worksheet xmlns=\"" + ns + "\"><sheetData>";
    for (int r = 1; r <= FormulaRows; ++r) {
        const std::string n = std::to_string(r);
        // "&gt;" is the XML escape for '>' inside the IF condition.
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r % 997) + "</v></c><c r=\"B" + n +
                 "\"><v>" + std::to_string(r % 13) + ".5</v></c><c r=\"C" + n + "\"><f>A" + n + "*B" + n +
                 "+1</f><v></v></c><c r=\"D" + n + "\"><f>IF(C" + n + "&gt;100,SUM(A" + n + ":C" + n + "),ROUND(C" + n +
                 "/3,2))</f><v></v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    // No cell uses text, but an empty shared-string part is still written because the workbook
    // relationships point to it.
    writeOneSheetXlsx(path, sheet, "<sst xmlns=\"" + ns + "\"/>");
}

// The same shape as a binary workbook, written with the tests' record writer: whole numbers
// as RK values, decimals as reals, text as shared strings.
void generateXlsb(const QString& path, int rows) {
    namespace x = tonalith::testkit::xlsb;
    x::Xlsb book;
    for (int i = 0; i < DistinctWords; ++i)
        book.strings.push_back({"Item " + std::to_string(i)});
    // Same custom format number and code as in the XML workbook.
    book.formats = {{164, "\"$\"#,##0.00"}};
    // Same xf order as the XML workbook's cellXfs, so style index k means the same format in both
    // files.
    book.cellXfFormats = {0, 14, 2, 9, 164};
    std::string records;
    records.reserve(static_cast<size_t>(rows) * 150);
    for (int r = 1; r <= rows; ++r) {
        // Rows are zero-based here, so XML row r is written as r - 1.
        records += x::RowHdr(static_cast<uint32_t>(r - 1));
        records += x::Isst(0, static_cast<uint32_t>(r % DistinctWords));
        // The trailing argument repeats the s="1" style of the XML form; calls without it match
        // the unstyled XML cells.
        records += x::Rk(1, x::RkInteger(40000 + r % 5000), 1);
        records += x::Rk(2, x::RkInteger(r));
        records += x::Rk(3, x::RkInteger(r * 37 % 1000003));
        records += x::Real(4, r + 0.25, 2);
        records += x::Real(5, r % 977 + 0.5, 2);
        // Stands for the column the XML form writes as "0." + r % 100, with style 3.
        records += x::Rk(6, x::RkInteger(r % 100, true), 3);
        records += x::Real(7, r * 3 + 0.99, 4);
        records += x::Real(8, r + 0.125);
        records += x::Real(9, 43000 + r % 700 + 0.5, 1);
    }
    // Declares the used range as rows 0 to rows - 1 and columns 0 to 9. With 200,000 rows, that is
    // rows 0 to 199999.
    book.sheets = {{"Data", 0, std::move(records), x::WsDim(0, static_cast<uint32_t>(rows - 1), 0, Columns - 1)}};
    writeZip(path, book.parts());
}

// The same shape as an ODF spreadsheet: values with the text each cell displays.
void generateOds(const QString& path, int rows) {
    std::string content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"Data\"><table:table-column table:number-columns-repeated=\"10\"/>";
    // Larger per-row reserve than the XML workbook, because every ODF cell repeats its value as
    // displayed text.
    content.reserve(static_cast<size_t>(rows) * 900);
    for (int r = 1; r <= rows; ++r) {
        content += "<table:table-row>";
        // The value attribute depends on the type: "date" uses date-value, "string" uses
        // string-value, and every other type uses plain value. The text:p holds the text the cell
        // displays.
        auto cell = [&](const std::string& type, const std::string& value, const std::string& shown) {
            content += "<table:table-cell office:value-type=\"" + type + "\" office:" +
                       (type == "date"     ? "date-value"
                        : type == "string" ? "string-value"
                                           : "value") +
                       "=\"" + value + "\"><text:p>" + shown + "</text:p></table:table-cell>";
        };
        const std::string n = std::to_string(r);
        cell("string", "Item " + std::to_string(r % DistinctWords), "Item " + std::to_string(r % DistinctWords));
        // Day 10 + r % 20 stays within 10 to 29, so every date is a valid January day.
        cell("date", "2020-01-" + std::to_string(10 + r % 20), "01/" + std::to_string(10 + r % 20) + "/2020");
        cell("float", n, n);
        cell("float", std::to_string(r * 37 % 1000003), std::to_string(r * 37 % 1000003));
        cell("float", n + ".25", n + ".25");
        // The value "x.5" is shown as "x.50", so the displayed text differs from the stored value.
        cell("float", std::to_string(r % 977) + ".5", std::to_string(r % 977) + ".50");
        cell("percentage", "0." + std::to_string(r % 100), std::to_string(r % 100) + "%");
        cell("currency", std::to_string(r * 3) + ".99", "$" + std::to_string(r * 3) + ".99");
        cell("float", n + ".125", n + ".125");
        // Day 10 + r % 19 stays within 10 to 28; the T12:00:00 adds a time of day.
        cell("date", "2017-09-" + std::to_string(10 + r % 19) + "T12:00:00",
             "09/" + std::to_string(10 + r % 19) + "/2017");
        content += "</table:table-row>";
    }
    // Ends the table with a blank region of 1,048,000 rows times 1,024 cells, which is
    // 1,073,152,000 repeated empty cells. The reader is timed against this region, so expanding it
    // cell by cell would dominate the measurement.
    content +=
        "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The mimetype entry is added before content.xml, in the order the ODF package layout expects.
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

int read(const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    auto workbook = tonalith::OpenWorkbook(path);
    size_t cells = 0;
    size_t bytes = 0;
    size_t lines = 0;
    // Sheets are read one after another. Each builder goes out of scope at the end of its
    // iteration, so only one sheet's text is held at a time.
    for (size_t index = 0; index < workbook->sheets().size(); ++index) {
        tonalith::SheetTextBuilder sheet;
        workbook->readSheet(index, sheet);
        cells += sheet.cellCount();
        sheet.writeLines([&](std::string_view line) {
            // The added 1 counts the line end each line would have in a written file.
            bytes += line.size() + 1;
            ++lines;
        });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = cells / seconds;
    // Taken after every sheet is read, so the high-water mark covers the whole read.
    const double peak = peakMegabytes();
    std::printf("%s: %zu cells, %zu lines, %.1f MB of text in %.3f s: %.2f M cells/s, peak memory %.0f MB\n",
                qUtf8Printable(path), cells, lines, bytes / 1e6, seconds, rate / 1e6, peak);
    // The goal is met only when both the speed and the memory limits hold.
    std::printf("goal (>= 2 M cells/s, < 150 MB): %s\n", rate >= 2e6 && peak < 150 ? "met" : "NOT met");
    return 0;
}

// Reads the formulas workbook: every formula is calculated while its sheet is read.
int formulas(const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    // std::clock measures processor time for the whole process, separate from the steady clock
    // above.
    const std::clock_t processorStart = std::clock();
    auto workbook = tonalith::OpenWorkbook(path);
    tonalith::SheetTextBuilder sheet;
    workbook->readSheet(0, sheet);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Processor time too: on a machine busy with other work the elapsed time says little.
    const double processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    // Subtracts the 2 * 50,000 plain number cells in columns A and B. If all four cells of every
    // row come out, this leaves 200,000 - 100,000 = 100,000 formula cells.
    const size_t calculated = sheet.cellCount() - 2 * FormulaRows;
    std::printf("%s: %zu formula cells read and calculated in %.3f s, %.3f s of processor time (%zu not calculated)\n",
                qUtf8Printable(path), calculated, seconds, processor, workbook->formulasNotCalculated());
    std::printf("goal (100,000 formula cells in < 1 s): %s\n",
                calculated == 2 * FormulaRows && seconds < 1 ? "met" : "NOT met");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // With no arguments the command is empty, which matches no branch and ends at the usage
        // message.
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "generate" && argc >= 3) {
            const QString folder = QString::fromLocal8Bit(argv[2]);
            // std::stoi throws on a non-number such as "many". The std::exception handler below
            // then reports the error and returns 1.
            const int rows = argc > 3 ? std::stoi(argv[3]) : 200000;
            generateXlsx(folder + QStringLiteral("/bench.xlsx"), rows);
            generateXlsb(folder + QStringLiteral("/bench.xlsb"), rows);
            generateOds(folder + QStringLiteral("/bench.ods"), rows);
            // Always 50,000 rows, whatever ROWS says.
            generateFormulasXlsx(folder + QStringLiteral("/bench-formulas.xlsx"));
            return 0;
        }
        // Takes exactly one file, so extra arguments fall through to the usage message.
        if (command == "read" && argc == 3)
            return read(QString::fromLocal8Bit(argv[2]));
        if (command == "formulas" && argc >= 3)
            return formulas(QString::fromLocal8Bit(argv[2]));
    } catch (const tonalith::Failure& failure) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(failure.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_workbook generate FOLDER [ROWS] | read FILE | formulas FILE\n");
    // Exit code 2 for wrong usage keeps it apart from code 1, which means a failed run.
    return 2;
}
