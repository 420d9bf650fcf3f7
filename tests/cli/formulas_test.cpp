// Workbooks written by the two usual Python writers, with formulas but no calculated results,
// read with `tonalith-cli text`: each formula shows what a spreadsheet that calculates it shows
// (tests/data/formulas/expected.tsv).
#include "cli/clitool.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

namespace tonalith {
namespace {

using testkit::RunCli;

const QString FormulaData = QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/formulas");

// Column B by the name in column A, from the tool's text of sheet Calc.
std::map<QString, QString> calculated(const QString& workbook, const testkit::ToolWorld& world) {
    const auto result =
        RunCli({QStringLiteral("text"), workbook, QStringLiteral("--sheet"), QStringLiteral("1")}, world);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, QString()) << "every formula is calculated";
    std::map<QString, QString> values;
    for (const QString& line : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        values[cells.value(0)] = cells.value(1);
    }
    return values;
}

TEST(FormulaWorkbooks, ScriptWrittenFormulasShowWhatASpreadsheetCalculates) {
    const QString folder = testkit::MakeTempFolder();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {FormulaData + QStringLiteral("/make_formula_workbooks.py"), folder});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString()
                                    << " (python3-openpyxl and python3-xlsxwriter are needed)";

    const auto world = testkit::MakeToolWorld();
    const auto fromOpenpyxl = calculated(folder + QStringLiteral("/openpyxl.xlsx"), world);
    const auto fromXlsxwriter = calculated(folder + QStringLiteral("/xlsxwriter.xlsx"), world);

    QFile table(FormulaData + QStringLiteral("/expected.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // name, LibreOffice's values for the two workbooks, then Excel's where they differ.
        const QStringList cells = line.split(QLatin1Char('\t'));
        const QString name = cells.value(0);
        const auto wanted = [&](int column) {
            const QString excel = cells.value(column + 2);
            return excel.isEmpty() || excel == QLatin1String("=") ? cells.value(column) : excel;
        };
        EXPECT_EQ(fromOpenpyxl.at(name), wanted(1)) << "openpyxl.xlsx: " << name.toStdString();
        EXPECT_EQ(fromXlsxwriter.at(name), wanted(2)) << "xlsxwriter.xlsx: " << name.toStdString();
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(fromOpenpyxl.size()));
}

// A formula that cannot be calculated and holds no result shows nothing, and the tool says how
// many there were; one with a stored result keeps it.
TEST(FormulaWorkbooks, FormulasThatCannotBeCalculatedAreCounted) {
    const QString folder = testkit::MakeTempFolder();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys\n"
                                 "b = openpyxl.Workbook(); s = b.active\n"
                                 "s['A1'] = 5; s['A2'] = '=NOSUCH(A1)'; s['A3'] = '=A2+1'; s['A4'] = '=A1*2'\n"
                                 "b.save(sys.argv[1])\n"),
                  folder + QStringLiteral("/Budget.xlsx")});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const auto result =
        RunCli({QStringLiteral("text"), folder + QStringLiteral("/Budget.xlsx")}, testkit::MakeToolWorld());
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, QStringLiteral("5\n\n\n10\n"));
    EXPECT_EQ(result.err, QStringLiteral("Budget.xlsx: 2 formulas could not be calculated and are not spoken\n"));
}

}  // namespace
}  // namespace tonalith
