#include "cli/convertoptions.h"

#include "common/paths.h"
#include "conversion/readingsetting.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace tonalith::cli {
namespace {

std::optional<int> WholeNumber(const QString& text, int lowest, int highest) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<ConvertOptions> ParseConvertOptions(const QStringList& arguments, QString* error) {
    ConvertOptions options;
    options.jobs = std::max(1, QThread::idealThreadCount());
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1String("-")) || argument == QLatin1String("-")) {
            options.paths << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (argument == QLatin1String("--quiet") || argument == QLatin1String("-q")) {
            options.quiet = true;
            continue;
        }
        if (argument == QLatin1String("--verbose") || argument == QLatin1String("-v")) {
            options.verbose = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        QString name = argument;
        std::optional<QString> value;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        static const QStringList valued = {QStringLiteral("--voice"),  QStringLiteral("--rate"),
                                           QStringLiteral("--volume"), QStringLiteral("--output-dir"),
                                           QStringLiteral("--jobs"),   QStringLiteral("--reading")};
        if (!valued.contains(name)) {
            *error = QStringLiteral("convert does not know the option %1 (tonalith-cli convert --help lists them)")
                         .arg(name);
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(name);
                return std::nullopt;
            }
            value = arguments[++i];
        }
        if (name == QLatin1String("--voice")) {
            if (value->trimmed().isEmpty()) {
                *error = QStringLiteral("--voice needs a voice name or number");
                return std::nullopt;
            }
            options.voice = value->trimmed();
        } else if (name == QLatin1String("--rate")) {
            options.rate = WholeNumber(*value, -10, 10);
            if (!options.rate) {
                *error = QStringLiteral("--rate takes a whole number from -10 to 10, not \"%1\"").arg(*value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--volume")) {
            options.volume = WholeNumber(*value, 0, 100);
            if (!options.volume) {
                *error = QStringLiteral("--volume takes a whole number from 0 to 100, not \"%1\"").arg(*value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--jobs")) {
            const std::optional<int> jobs = WholeNumber(*value, 1, 256);
            if (!jobs) {
                *error = QStringLiteral("--jobs takes a whole number from 1 to 256, not \"%1\"").arg(*value);
                return std::nullopt;
            }
            options.jobs = *jobs;
        } else if (name == QLatin1String("--reading")) {
            options.reading = SheetReadingNamed(*value);
            if (!options.reading) {
                *error = QStringLiteral("--reading takes table or rows, not \"%1\"").arg(*value);
                return std::nullopt;
            }
        } else {
            // A folder that is missing is made when the conversion starts; a file is no folder.
            if (value->isEmpty() || (PathExists(*value) && !IsFolder(*value))) {
                *error = QStringLiteral("--output-dir: \"%1\" is not a folder").arg(*value);
                return std::nullopt;
            }
            options.outputDir = QDir::cleanPath(QFileInfo(*value).absoluteFilePath());
        }
    }
    if (!options.help && options.paths.isEmpty()) {
        *error = QStringLiteral("convert needs at least one workbook or folder (tonalith-cli convert --help)");
        return std::nullopt;
    }
    return options;
}

QString ConvertHelp() {
    return QStringLiteral(
        "Usage: tonalith-cli convert [options] PATH...\n"
        "\n"
        "Converts each workbook into one spoken MP3 named after it, exactly as the window's Start\n"
        "button does: every sheet's text, cleaned and cut into chunks, spoken, encoded with lame and\n"
        "joined. PATH is a workbook (.xlsx .xlsm .xltx .xltm .xlsb .xls .xlt .xml .ods .ots .fods\n"
        ".csv .tsv .txt) or a folder; a folder stands for the workbooks of these kinds in it and below\n"
        "it, as when it is dropped on the window's list (names starting with \"~\" are left out).\n"
        "  tonalith-cli convert Budget.xlsx Reports/\n"
        "\n"
        "Voice, rate, volume and reading start from the window's last choices.\n"
        "\n"
        "Options:\n"
        "  --voice NAME|NUMBER  The voice: its number or (part of) its name as `tonalith-cli voices`\n"
        "                       lists them; letter case does not matter.\n"
        "                         tonalith-cli convert --voice 3 Budget.xlsx\n"
        "                         tonalith-cli convert --voice \"english (great britain)\" Budget.xlsx\n"
        "  --rate N             Speed from -10 (slowest) to 10 (fastest); 0 is the voice's normal speed.\n"
        "                         tonalith-cli convert --rate -2 Budget.xlsx\n"
        "  --volume N           Loudness from 0 to 100; 100 is the voice's normal loudness.\n"
        "                         tonalith-cli convert --volume 80 Budget.xlsx\n"
        "  --output-dir DIR     Put every MP3 into DIR instead of next to its workbook; DIR and the\n"
        "                       folders above it are made when missing.\n"
        "                         tonalith-cli convert --output-dir ~/Audio Reports/\n"
        "  --reading table|rows How the sheets are read: \"table\" says each sheet's name and reads\n"
        "                       each row of a table as its first cell followed by every other value\n"
        "                       with its column heading (\"Rent: Amount, $1,200; Share, 76.9%.\");\n"
        "                       \"rows\" reads the rows as the sheet shows them, cell after cell.\n"
        "                         tonalith-cli convert --reading table Budget.xlsx\n"
        "  --jobs N             Use N workers: at most N parts of workbooks are spoken or encoded at\n"
        "                       once, of one workbook or of several (default: the number of processor\n"
        "                       cores).\n"
        "                         tonalith-cli convert --jobs 2 Reports/\n"
        "  --quiet, -q          No progress display; failures are still reported.\n"
        "                         tonalith-cli convert --quiet Reports/ && echo all done\n"
        "  --verbose, -v        A failure also says where in the program it was raised, for a\n"
        "                       report to the maker; and the chapters (one a sheet) of each MP3\n"
        "                       made are listed with their start times, on standard error.\n"
        "                         tonalith-cli convert --verbose Budget.xlsx\n"
        "  --help, -h           This text.\n"
        "\n"
        "An MP3 this program made earlier under the same name is replaced; any other file of that\n"
        "name is kept and the MP3 gets the first free numbered name (\"Budget (2).mp3\"), as does a\n"
        "second workbook of the same name (Budget.xlsx and Budget.csv).\n"
        "\n"
        "The path of each MP3 made is written to standard output, one a line. Progress and messages\n"
        "go to standard error: redrawn in place on a terminal, plain lines otherwise.\n"
        "\n"
        "A workbook that could not be converted has a line \"FAILED PATH: why\". A workbook whose text\n"
        "is partly in a language the voice cannot speak still gets an MP3 of what it could speak,\n"
        "and a line \"PARTLY SPOKEN PATH: why\". A workbook with some sheets that could not be read\n"
        "gets an MP3 of the others and a line \"PARTLY CONVERTED PATH: why\" for each; with none of its\n"
        "sheets read it fails. A workbook whose sheets hold nothing to say (all empty) gets no MP3\n"
        "and a line \"NOTHING TO SAY PATH: why\".\n"
        "\n"
        "Exit status: 0 every workbook was converted whole; 1 some were not, or had nothing to say\n"
        "(each has a line saying why); 2 the command line is wrong; 130 stopped by Ctrl-C (143 by\n"
        "SIGTERM, 129 by a closed terminal), with the work ended, its files removed and no unfinished MP3 left "
        "behind.\n");
}

}  // namespace tonalith::cli
