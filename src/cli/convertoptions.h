#pragma once
// The command line of `tonalith-cli convert`: its options, their checks and its help text.

#include "spreadsheet/sheetreading.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tonalith::cli {

struct ConvertOptions {
    QStringList paths;             // workbooks and folders, as given
    std::optional<QString> voice;  // as given; matched against the voice list later
    std::optional<int> rate;       // -10 to 10
    std::optional<int> volume;     // 0 to 100
    std::optional<SheetReading> reading;
    QString outputDir;  // empty: next to each workbook; else an absolute path
    int jobs = 1;
    bool quiet = false;
    bool verbose = false;  // failures say where in the program they were raised; the chapters of each MP3
    bool help = false;
};

// Reads the arguments after "convert". nullopt with *error set (one line saying what is wrong)
// for a usage error. Relative paths are taken from the current folder; the output folder must
// exist.
std::optional<ConvertOptions> ParseConvertOptions(const QStringList& arguments, QString* error);

// The text of `tonalith-cli convert --help`.
QString ConvertHelp();

}  // namespace tonalith::cli
