// The removal of a run folder may be cut short at any point (the program killed outright while
// it stops): whatever is left, the next start removes.

#include "conversion/runfolder.h"
#include "common/appinfo.h"
#include "common/paths.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tonalith;

namespace {

int g_stopAt = 0;
int g_steps = 0;

QStringList RunFoldersInTemp() {
    return QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::AllEntries | QDir::Hidden);
}

}  // namespace

TEST(RunFolder, ARemovalCutShortAtAnyStepIsFinishedByTheNextStart) {
    const QStringList before = RunFoldersInTemp();
    int stop = 1;
    for (;; ++stop) {
        SCOPED_TRACE(stop);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ends at the stop-th step of the removal with nothing tidied, as kill -9 would.
            g_stopAt = stop;
            SetRemovalStepForTesting(+[] {
                if (++g_steps == g_stopAt)
                    ::_exit(3);
            });
            RunFolder folder;
            for (const char* name : {"output001.wav", "output001.mp3", "Text1.txt"})
                WriteBytesFile("speech", folder.file(QLatin1String(name)));
            folder.remove();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0)
            break;  // the removal ran to its end before the stop-th step
        ASSERT_EQ(WEXITSTATUS(status), 3);
        EXPECT_NE(RunFoldersInTemp(), before) << "the cut leaves something to remove";
        RemoveAbandonedRunFolders();
        EXPECT_EQ(RunFoldersInTemp(), before) << "the next start removes it";
    }
    EXPECT_EQ(RunFoldersInTemp(), before);
    EXPECT_GT(stop, 8) << "every file, the owner, the folder and the holder are steps of their own";
}
