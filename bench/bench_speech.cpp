// Speech speed and memory: speaks a 100 KB chunk into a WAV file through SaveToWAV and with the
// espeak-ng program, in the same run and with the same voice, and reports both times; then
// speaks a 500 KB chunk and reports the peak memory of the whole process.
//
//   bench_speech [--rounds N] [--no-large]
//
// Goal: our time at most 1.05 times espeak-ng's; peak memory under 100 MB.

#include "common/dialogs.h"
#include "common/paths.h"
#include "common/process.h"
#include "voice/speak.h"
#include "voice/speechengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace tonalith;

namespace {

// Rows as a spreadsheet gives them after cleaning: words and numbers separated by spaces, one
// row per line, each row a sentence.
QByteArray MakeChunk(qsizetype bytes) {
    static const char* const words[] = {"north", "south",  "east",    "west",    "total",    "sales",    "revenue",
                                        "cost",  "margin", "region",  "product", "january",  "february", "march",
                                        "units", "price",  "quarter", "budget",  "forecast", "actual"};
    std::mt19937 random(7);
    QByteArray text;
    while (text.size() < bytes) {
        QByteArray row;
        const int cells = 4 + static_cast<int>(random() % 10);
        for (int i = 0; i < cells; ++i) {
            if (i)
                row += "  ";
            if (random() % 10 < 3)
                row += QByteArray::number(static_cast<int>(random() % 99999));
            else
                row += words[random() % std::size(words)];
        }
        text += row + ".\n";
    }
    return text;
}

double Seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

rusage Usage(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage;
}

// Processor seconds (user and system) used since the earlier reading: steadier than the clock
// on a machine that other work shares.
double CpuSeconds(const rusage& before, const rusage& after) {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

struct Timing {
    double wall = -1;
    double cpu = -1;
};

// Runs the espeak-ng program through the program's one child-process runner.
Timing RunEspeak(const QString& program, const QStringList& arguments) {
    const rusage before = Usage(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto child = processRunner().start(program, arguments, &error);
    if (!child) {
        std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program), qPrintable(error));
        return {};
    }
    child->waitForEnd(-1);
    if (child->exitCode() != 0)
        return {};
    const double wall = Seconds(timer);
    return {wall, CpuSeconds(before, Usage(RUSAGE_CHILDREN))};
}

Timing RunSaveToWAV(const QString& chunk, const QString& wav, int voice) {
    const rusage before = Usage(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    SaveToWAV(chunk, wav, SpeechSettings{voice, 100, 0});
    const double wall = Seconds(timer);
    return {wall, CpuSeconds(before, Usage(RUSAGE_SELF))};
}

int VoiceIndex(const QString& id) {
    const QList<VoiceToken> voices = TheSpeechEngine()->voices();
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].id == id)
            return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    bool large = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, atoi(argv[++i]));
        else if (arg == "--no-large")
            large = false;
    }

    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    // espeak-ng's own default voice, so both speak alike.
    const int voice = VoiceIndex(QStringLiteral("espeak:gmw/en"));
    if (espeak.isEmpty() || voice < 0) {
        std::fprintf(stderr, "needs the espeak-ng program and its English voice\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString chunk = folder.path() + QStringLiteral("/output001.txt");
    const QString ours = folder.path() + QStringLiteral("/output001.wav");
    const QString theirs = folder.path() + QStringLiteral("/espeak.wav");
    WriteBytesFile(MakeChunk(100 * 1024), chunk);

    Timing best{1e9, 1e9};
    Timing bestEspeak{1e9, 1e9};
    for (int round = 1; round <= rounds; ++round) {
        const Timing t = RunSaveToWAV(chunk, ours, voice);
        const Timing e = RunEspeak(espeak, {QStringLiteral("-w"), theirs, QStringLiteral("-f"), chunk});
        if (e.wall < 0 || !PathExists(ours)) {
            std::fprintf(stderr, "speaking failed\n");
            return 1;
        }
        std::printf("round %d: SaveToWAV %.2f s (cpu %.2f s), espeak-ng -w %.2f s (cpu %.2f s)\n", round, t.wall, t.cpu,
                    e.wall, e.cpu);
        std::fflush(stdout);
        best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
        bestEspeak = {std::min(bestEspeak.wall, e.wall), std::min(bestEspeak.cpu, e.cpu)};
    }
    std::printf(
        "100 KB chunk, best of %d: SaveToWAV %.2f s, cpu %.2f s (%lld bytes of WAV); espeak-ng -w %.2f s, "
        "cpu %.2f s (%lld bytes)\n",
        rounds, best.wall, best.cpu, static_cast<long long>(QFileInfo(ours).size()), bestEspeak.wall, bestEspeak.cpu,
        static_cast<long long>(QFileInfo(theirs).size()));
    std::printf("ratio: time %.3f, cpu %.3f (goal <= 1.05)\n", best.wall / bestEspeak.wall, best.cpu / bestEspeak.cpu);
    DeleteFileQuiet(theirs);

    if (large) {
        WriteBytesFile(MakeChunk(500 * 1024), chunk);
        const Timing t = RunSaveToWAV(chunk, ours, voice);
        std::printf("500 KB chunk: SaveToWAV %.2f s, cpu %.2f s (%lld bytes of WAV)\n", t.wall, t.cpu,
                    static_cast<long long>(QFileInfo(ours).size()));
    }
    std::printf("peak memory of this process: %.1f MB (goal < 100 MB)\n", Usage(RUSAGE_SELF).ru_maxrss / 1024.0);
    return 0;
}
