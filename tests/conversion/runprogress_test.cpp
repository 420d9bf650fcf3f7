// The run owns its progress and sends it to its host as it changes: where it is (workbook and
// chunk), the bar, the busy pointer and the share. The notifications never wait for the host;
// from a run on a thread of its own they reach the host on its own thread, in order.
#include "common/wait.h"
#include "conversion/conversionrun.h"
#include "conversion/mainthreadobserver.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

// Records on which thread each notification came.
class ThreadRecordingHost final : public FakeHost {
public:
    std::thread::id hostThread = std::this_thread::get_id();
    bool allOnHostThread = true;
    void progressChanged(const RunProgress& changed) override {
        allOnHostThread = allOnHostThread && std::this_thread::get_id() == hostThread;
        FakeHost::progressChanged(changed);
    }
};

}  // namespace

TEST(RunProgress, TheRunTellsWhereItIsWithoutAWindow) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString first = Workbook(data, QStringLiteral("First.xls"), 120);  // three chunks at rate -10
    const QString second = Workbook(data, QStringLiteral("Second.xls"), 3);
    // Started on the window's thread (the run then works on a thread of its own) and on a work
    // thread of its own, as the command line starts it.
    for (const bool fromWindowThread : {true, false}) {
        SCOPED_TRACE(fromWindowThread ? "from the window's thread" : "from a work thread");
        ScriptedDialogs dialogs;
        dialogs.expectMessage(DoneMessage(QStringList{}));
        auto convert = [&](ThreadRecordingHost& host) {
            host.hostThread = std::this_thread::get_id();
            host.items = {first, second};
            host.speed = -10;
            RunConversion(host, StandInStages());
        };
        ThreadRecordingHost host;
        if (fromWindowThread)
            convert(host);
        else
            std::thread([&] { convert(host); }).join();

        ASSERT_GE(host.sent.size(), 10);
        EXPECT_TRUE(host.allOnHostThread);
        EXPECT_TRUE(host.sent.first().busy);
        EXPECT_EQ(host.sent.first().workbookCount, 2);
        // Where it is, in order: the three chunks of the first workbook, then the second's one.
        QList<std::pair<int, int>> places;  // (workbook, chunk) as each changed
        for (const RunProgress& progress : host.sent) {
            const std::pair<int, int> place{progress.workbook, progress.chunk};
            if (places.isEmpty() || places.last() != place)
                places << place;
            if (progress.chunk > 0) {
                EXPECT_EQ(progress.chunkCount, progress.workbook == 1 ? 3 : 1);
            }
        }
        EXPECT_EQ(places, (QList<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {0, 0}}));
        QList<double> shares;
        for (const RunProgress& progress : host.sent)
            shares << progress.share;
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the share never goes back";
        EXPECT_EQ(shares.last(), 1.0);
        // Each notification is a change; the last leaves the run idle.
        for (qsizetype i = 1; i < host.sent.size(); ++i)
            EXPECT_FALSE(host.sent[i] == host.sent[i - 1]) << i;
        const RunProgress& last = host.sent.last();
        EXPECT_FALSE(last.busy);
        EXPECT_EQ(last.value, 0);
        EXPECT_EQ(last.caption, QStringLiteral("Progress Bar"));
        EXPECT_EQ(host.made().size(), 2u);
    }
}

// A notification from the run's thread is posted: it returns while the window's thread is busy
// elsewhere, and the window draws it later, in order. A notification still on its way when the
// run's observer ends is dropped rather than sent to a host that may be gone.
TEST(RunProgress, NotificationsNeverWaitForTheWindow) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    FakeHost host;
    std::mutex mutex;
    std::condition_variable changed;
    bool sent = false;
    {
        MainThreadObserver observer(host);
        std::thread run([&] {
            for (int chunk = 1; chunk <= 3; ++chunk) {
                RunProgress progress;
                progress.chunk = chunk;
                observer.progressChanged(progress);
            }
            const std::lock_guard lock(mutex);
            sent = true;
            changed.notify_all();
        });
        {
            // The window's thread handles no events meanwhile.
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return sent; }))
                << "a notification waited for the window";
        }
        run.join();
        EXPECT_TRUE(host.sent.isEmpty());
        QCoreApplication::processEvents();
        ASSERT_EQ(host.sent.size(), 3);
        EXPECT_EQ(host.sent[2].chunk, 3);

        std::thread late([&] { observer.progressChanged(RunProgress{}); });
        late.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(host.sent.size(), 3) << "delivered after the observer ended";
}
