#include "cli/clicommands.h"
#include "cli/console.h"
#include "cli/voices.h"
#include "conversion/extraction.h"
#include "conversion/outputcap.h"
#include "conversion/readingsetting.h"
#include "conversion/runreport.h"
#include "conversion/speechtext.h"
#include "spreadsheet/sheetexport.h"
#include "voice/speechengine.h"
#include "voice/speechvoice.h"

#include "common/failure.h"
#include "common/trap.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tonalith::cli {
namespace {

struct Command {
    const char* synopsis;
    std::function<int(const QStringList& arguments, std::ostream& out, std::ostream& err)> run;
};

void writeUsage(std::ostream& err, const std::map<QString, Command>& commands) {
    err << "Usage:\n";
    for (const auto& [name, command] : commands)
        err << "  tonalith-cli " << command.synopsis << "\n";
}

// tonalith-cli sheets WORKBOOK: the sheet names in workbook order, one a line.
int sheetsCommand(QStringList arguments, std::ostream& out, std::ostream& err) {
    // "--" ends the options, as in every command, so that a name may start with "-".
    if (arguments.value(0) == QLatin1String("--"))
        arguments.removeFirst();
    if (arguments.size() != 1) {
        err << "sheets takes exactly one workbook.\n";
        return ExitUsage;
    }
    auto workbook = OpenWorkbook(arguments[0]);
    for (const SheetInfo& sheet : workbook->sheets())
        out << VisibleControls(sheet.name) << "\n";
    return ExitOk;
}

// Writes a sheet's text line as the chunk files hold it: the run reads the gathered text back
// line by line (a line ends at "\n", "\r\n" or a lone "\r") and cleans each line for speech.
// With a voice, each line as that voice's engine is handed it.
void writeSpokenLines(std::string_view text, std::ostream& out, const std::optional<VoiceToken>& voice) {
    std::string cleaned;
    for (;;) {
        const size_t end = text.find_first_of("\r\n");
        PrepareSpeechLine(text.substr(0, end), cleaned);
        out << VisibleControls(voice ? TheSpeechEngine()->handed(*voice, cleaned) : cleaned) << '\n';
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
}

// tonalith-cli text WORKBOOK [--sheet N] [--spoken [--voice NAME]] [--reading table|rows]: the
// text the engine saves for sheet N (counted from 0), or for every sheet in order, each line
// ended by "\n"; with --spoken, as the chunk files hold it, and with --voice as well, as that
// voice's engine is handed it; with --reading table, the sheets read as tables (rows, as the
// sheet shows them, unless told). Without --sheet, a sheet that cannot be read is named on err
// and the others are shown.
int textCommand(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QString path;
    std::optional<size_t> only;
    bool spoken = false;
    SheetReading reading = SheetReading::AsShown;
    std::optional<VoiceToken> voice;
    bool optionsEnded = false;  // after "--", a name that starts with "-" is a workbook's
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (optionsEnded && path.isEmpty()) {
            path = arguments[i];
        } else if (!optionsEnded && arguments[i] == QLatin1String("--")) {
            optionsEnded = true;
        } else if (optionsEnded) {
            err << "text takes one workbook.\n";
            return ExitUsage;
        } else if (arguments[i] == QLatin1String("--spoken")) {
            spoken = true;
        } else if (arguments[i] == QLatin1String("--reading")) {
            const std::optional<SheetReading> named =
                i + 1 < arguments.size() ? SheetReadingNamed(arguments[i + 1]) : std::nullopt;
            if (!named) {
                err << "--reading takes table or rows.\n";
                return ExitUsage;
            }
            reading = *named;
            ++i;
        } else if (arguments[i] == QLatin1String("--voice")) {
            const QStringList names = i + 1 < arguments.size() ? VoiceNames() : QStringList();
            QString error = QStringLiteral("--voice needs a voice name or number");
            const std::optional<int> found =
                i + 1 < arguments.size() ? FindVoice(arguments[i + 1], names, &error) : std::nullopt;
            if (!found) {
                err << error.toStdString() << ".\n";
                return ExitUsage;
            }
            voice = CreateSpeechVoice()->GetVoices().at(*found);
            ++i;
        } else if (arguments[i] == QLatin1String("--sheet")) {
            bool ok = false;
            const qlonglong number = i + 1 < arguments.size() ? arguments[i + 1].toLongLong(&ok) : -1;
            if (!ok || number < 0 || only) {
                err << "--sheet needs one sheet number, counted from 0.\n";
                return ExitUsage;
            }
            only = static_cast<size_t>(number);
            ++i;
        } else if (path.isEmpty() && !arguments[i].startsWith(QLatin1String("--"))) {
            path = arguments[i];
        } else {
            err << "text does not understand " << arguments[i].toStdString() << ".\n";
            return ExitUsage;
        }
    }
    if (path.isEmpty()) {
        err << "text needs a workbook.\n";
        return ExitUsage;
    }
    if (voice && !spoken) {
        err << "--voice shows the spoken text; it goes with --spoken.\n";
        return ExitUsage;
    }
    auto workbook = OpenWorkbook(path);
    const size_t count = workbook->sheets().size();
    if (only && *only >= count) {
        err << VisibleControls(path.toStdString()) << " has " << count << (count == 1 ? " sheet" : " sheets")
            << "; there is no sheet " << *only << " (sheets are counted from 0).\n";
        return ExitFailed;
    }
    const auto writeLine = [&](std::string_view line, const std::string* saidAs) {
        if (spoken)
            writeSpokenLines(saidAs ? *saidAs : line, out, voice);
        else  // a cell's control characters (an xlsx "_x001B_") must not reach the terminal as such
            out << VisibleControls(line, true) << '\n';
    };
    std::vector<SheetProblem> unreadable;
    uint64_t written = 0;  // the workbook's text keeps to one bound, whatever its sheets
    if (only) {
        WriteSheetText(*workbook, *only, path, writeLine, OutputCapCheck(path, written), reading);
    } else {
        // As the conversion does, a sheet that cannot be read is passed over and the others are
        // shown; text cut short at the bound would pass for the whole workbook's, so that ends it.
        for (size_t index = 0; index < count; ++index) {
            try {
                written += WriteSheetText(*workbook, index, path, writeLine, OutputCapCheck(path, written), reading);
            } catch (const WorkbookTextTooLarge&) {
                throw;
            } catch (...) {
                unreadable.push_back({QString::fromStdString(workbook->sheets()[index].name), CurrentFailureReason()});
            }
        }
    }
    if (const QString line = FormulasNotCalculatedLine(path, workbook->formulasNotCalculated()); !line.isEmpty())
        err << line.toStdString() << "\n";
    for (const SheetProblem& sheet : unreadable)
        err << "PARTLY READ " << VisibleControls(path.toStdString()) << ": "
            << VisibleControls(SheetProblemText(sheet).toStdString()) << "; the other sheets are shown\n";
    // As for a partly converted workbook: the text shown is not all of the workbook's.
    return unreadable.empty() ? ExitOk : ExitFailed;
}

const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table = {
        {QStringLiteral("sheets"), {"sheets WORKBOOK", sheetsCommand}},
        {QStringLiteral("text"),
         {"text WORKBOOK [--sheet N] [--spoken [--voice NAME]] [--reading table|rows]", textCommand}},
    };
    return table;
}

}  // namespace

int Run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.isEmpty() || arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h")) {
        writeUsage(arguments.isEmpty() ? err : out, commands());
        return arguments.isEmpty() ? ExitUsage : ExitOk;
    }
    const auto found = commands().find(arguments[0]);
    if (found == commands().end()) {
        err << "Unknown command " << arguments[0].toStdString() << ".\n";
        writeUsage(err, commands());
        return ExitUsage;
    }
    try {
        const int code = found->second.run(arguments.mid(1), out, err);
        out.flush();
        return code;
    } catch (...) {
        err << VisibleControls(CurrentFailureDescription().toStdString(), true) << "\n";
        return ExitFailed;
    }
}

}  // namespace tonalith::cli
