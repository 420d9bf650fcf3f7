// The run's waits and its folder on threads other than the window's, as the command-line tool
// uses them: several runs at once, each on a thread of its own.
#include "common/appinfo.h"
#include "common/paths.h"
#include "common/process.h"
#include "conversion/runfolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <thread>

namespace tonalith {
namespace {

TEST(WorkerThreads, ChildWaitsOnSeveralThreadsAtOnce) {
    struct Case {
        QString program;
        QStringList arguments;
        int result;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, 0},
        {QStringLiteral("/bin/false"), {}, 1},
        {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; exit 3")}, 3},
        {QStringLiteral("/nonexistent/lame"), {}, ObjectErrorBase + 53},
    };
    std::vector<int> results(cases.size(), -99);
    std::vector<int> ticks(cases.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cases.size(); ++i)
        threads.emplace_back([&, i] {
            StartedChild started = StartChild(cases[i].program, cases[i].arguments);
            if (!started.child) {
                results[i] = started.startFailure;
                return;
            }
            do
                ++ticks[i];
            while (!started.child->waitForEnd(PollMilliseconds));
            results[i] = started.child->exitCode();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i], cases[i].result) << cases[i].program.toStdString();
        if (cases[i].result == 0) {
            EXPECT_GE(ticks[i], 3) << "a poll every 100 ms while the child runs";
        }
    }
}

// Ending the program at once removes run folders while another thread may still be making
// files in them: the folder must go all the same, and nothing of it stay in TEMP.
TEST(WorkerThreads, RunFolderGoesWhileFilesAreStillBeingMade) {
    for (int round = 0; round < 20; ++round) {
        RunFolder folder;
        const QString path = folder.path();
        std::atomic<bool> stop{false};
        std::atomic<int> made{0};
        std::thread maker([&] {
            for (int n = 0; !stop; ++n) {
                const int fd = ::open(NativePath(path + QStringLiteral("/output%1.txt").arg(n)).constData(),
                                      O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (fd >= 0) {
                    ::close(fd);
                    ++made;
                }
            }
        });
        while (made < 50)
            std::this_thread::yield();
        folder.remove();
        stop = true;
        maker.join();
        EXPECT_FALSE(PathExists(path)) << "round " << round;
    }
    EXPECT_TRUE(
        QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace tonalith
