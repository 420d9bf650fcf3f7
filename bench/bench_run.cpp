// The conversion run's own overhead: a set of generated workbooks converted through the whole
// run (headless, the program's own stages, espeak-ng's English voice), against the bare tools
// on the same text with the same voice: espeak-ng -w, then lame -h. Goal: the run's wall time
// at most 1.05 times the bare tools'.
//
// The program speaks every row as a clause of its own (a short pause at the end of a row);
// espeak-ng does the same with -l and a line length above any row's, and so makes the same
// audio. The goal is measured against that; plain espeak-ng -w, which runs rows together
// into shorter audio, is shown beside it.
//
// The tag and chapters of each MP3 (scanning the encoded frames, the tag, and writing the MP3
// through its final file) are timed on their own on the bare tools' MP3s; goal: at most 1% of
// the run.
//
//   bench_run [workbooks] [rows]
#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "conversion/chapters.h"
#include "conversion/chunking.h"
#include "conversion/conversionrun.h"
#include "conversion/extraction.h"
#include "conversion/join.h"
#include "conversion/workbooktag.h"
#include "voice/speechvoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tonalith;

namespace {

// Messages go to the terminal; nothing waits for an answer.
class PrintedDialogs final : public Dialogs {
public:
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }
};

class BenchHost final : public RunHost {
public:
    QStringList items;
    int voice = -1;
    bool saving = false;

    bool isSaving() override { return saving; }
    void setSaving(bool s) override { saving = s; }
    int workbookCount() override { return static_cast<int>(items.size()); }
    QString workbookPath(int number) override { return items.value(number - 1); }
    OutputChoice outputChoice() override { return OutputChoice{false, true, {}}; }
    SpeechSettings speechSettings() override { return SpeechSettings{voice, 100, 0}; }
    void progressChanged(const RunProgress&) override {}
};

int EspeakEnglish() {
    const QList<VoiceToken> voices = CreateSpeechVoice()->GetVoices();
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].id == QStringLiteral("espeak:gmw/en"))
            return i;
    return -1;
}

QString Workbook(const QString& folder, int number, int rows) {
    static const char* const words[] = {"North", "South", "Invoice", "Total", "pending", "paid", "Smith", "Jones"};
    QByteArray text = "Region,Item,Amount,Status\r\n";
    for (int r = 0; r < rows; ++r)
        text += QByteArray(words[(r + number) % 8]) + "," + words[(r * 3) % 8] + "," +
                QByteArray::number((r * 37 + number) % 1000) + "." + QByteArray::number(r % 100) + "," +
                words[(r * 5 + 1) % 8] + "\r\n";
    const QString path = folder + QStringLiteral("/Workbook %1.csv").arg(number);
    WriteBytesFile(text, path);
    return path;
}

// The text the run speaks for a workbook: extracted and cleaned the same way.
QString SpokenText(const QString& workbook, const QString& scratch) {
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    ReturnDocumentString(workbook, scratch, [](const QString&) {});
    const int chunks = CutTextFileFSO(scratch + QStringLiteral("/output.txt"), 0);
    QByteArray all;
    for (int n = 1; n <= chunks; ++n) {
        QFile chunk(ChunkFileName(scratch + QStringLiteral("/output.txt"), n));
        if (chunk.open(QIODevice::ReadOnly))
            all += chunk.readAll();
    }
    const QString path = FolderOf(workbook) + FileNameOf(workbook) + QStringLiteral(".spoken.txt");
    WriteBytesFile(all, path);
    return path;
}

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // As in the run: no input, and the tools' chatter goes nowhere.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the run adds to an encoded MP3: its frames scanned, the tag with a chapter, and the
// tag and frames written through a final file into place.
double TagAndChapters(const QStringList& encoded, const QString& folder) {
    const auto start = std::chrono::steady_clock::now();
    RunOutputs outputs;
    for (const QString& mp3 : encoded) {
        ChapterPlan plan({{0, QStringLiteral("Sheet1")}});
        plan.spoken({0});
        const std::vector<MpegStream> streams = {ScanMpegStream(mp3)};
        int64_t lengthMs = 0;
        const QByteArray tag = Id3Tag(
            WorkbookTag(mp3, QStringLiteral("Voice"), streams.front(), lengthMs, plan.chapters(streams, &lengthMs)));
        FinalFile final(folder + QLatin1Char('/') + FileNameOf(mp3), outputs);
        final.write(tag.constData(), static_cast<size_t>(tag.size()));
        JoinParts({mp3}, final);
        final.commit();
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 4;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100;
    PrintedDialogs dialogs;
    installDialogs(&dialogs);

    QTemporaryDir root(TempFolder() + QStringLiteral("/bench-run-XXXXXX"));
    const QString data = root.path() + QStringLiteral("/workbooks");
    QDir().mkpath(data);
    QStringList workbooks, texts;
    for (int i = 1; i <= count; ++i) {
        workbooks << Workbook(data, i, rows);
        texts << SpokenText(workbooks.back(), root.path() + QStringLiteral("/scratch"));
    }
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    const int voice = EspeakEnglish();
    if (espeak.isEmpty() || lame.isEmpty() || voice < 0) {
        std::fprintf(stderr, "needs espeak-ng (with its English voice) and lame\n");
        return 1;
    }

    auto bare = [&](bool rowsAsClauses) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& text : texts) {
            const QString wav = text + QStringLiteral(".wav");
            QStringList arguments = {QStringLiteral("-v"), QStringLiteral("gmw/en")};
            if (rowsAsClauses)
                arguments << QStringLiteral("-l") << QStringLiteral("1000000000");
            Run(espeak, arguments + QStringList{QStringLiteral("-w"), wav, QStringLiteral("-f"), text});
            Run(lame, {QStringLiteral("-h"), wav, text + QStringLiteral(".mp3")});
        }
        return Seconds(start);
    };
    auto run = [&] {
        BenchHost host;
        host.items = workbooks;
        host.voice = voice;
        const auto start = std::chrono::steady_clock::now();
        RunConversion(host);
        return Seconds(start);
    };

    // Alternating rounds; the best of each, as the machine may be busy with other work.
    double bestBare = 1e9, bestRun = 1e9, bestPlain = 1e9;
    for (int round = 0; round < 3; ++round) {
        bestBare = std::min(bestBare, bare(true));
        bestRun = std::min(bestRun, run());
    }
    // The same audio on both sides: the MP3 files should be (nearly) the same size.
    qint64 runBytes = 0, bareBytes = 0;
    for (int i = 0; i < count; ++i) {
        runBytes +=
            QFileInfo(FolderOf(workbooks[i]) + StripExtension(FileNameOf(workbooks[i])) + QStringLiteral(".mp3"))
                .size();
        bareBytes += QFileInfo(texts[i] + QStringLiteral(".mp3")).size();
    }
    QStringList encoded;
    for (const QString& text : texts)
        encoded << text + QStringLiteral(".mp3");
    const QString tagged = root.path() + QStringLiteral("/tagged");
    QDir().mkpath(tagged);
    double bestTags = 1e9;
    for (int round = 0; round < 3; ++round)
        bestTags = std::min(bestTags, TagAndChapters(encoded, tagged));
    bestPlain = bare(false);
    for (const QString& workbook : workbooks)
        if (!PathExists(FolderOf(workbook) + StripExtension(FileNameOf(workbook)) + QStringLiteral(".mp3")))
            std::fprintf(stderr, "no MP3 for %s\n", qUtf8Printable(workbook));

    const double ratio = bestRun / bestBare;
    std::printf("MP3 bytes: run %lld, bare tools %lld\n", static_cast<long long>(runBytes),
                static_cast<long long>(bareBytes));
    std::printf("%d workbooks of %d rows\n", count, rows);
    std::printf("bare tools, rows as clauses (espeak-ng -l -w, lame -h): %6.2f s\n", bestBare);
    std::printf("bare tools, plain (espeak-ng -w, lame -h):             %6.2f s\n", bestPlain);
    std::printf("conversion run:                                        %6.2f s\n", bestRun);
    std::printf("ratio %.3f; goal at most 1.05: %s\n", ratio, ratio <= 1.05 ? "met" : "NOT met");
    const double tagShare = bestTags / bestRun;
    std::printf("tag and chapters: %.4f s, %.3f%% of the run; goal at most 1%%: %s\n", bestTags, 100 * tagShare,
                tagShare <= 0.01 ? "met" : "NOT met");
    return 0;
}
