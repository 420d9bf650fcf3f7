// Tasks side by side: their ends come back once each, in the order they ended, with what they
// threw and in the starting thread's work context; the window's events flow while the run waits;
// a stop ends the children of the group's tasks, also those of groups made inside them.
#include "common/taskgroup.h"
#include "common/process.h"
#include "common/wait.h"
#include "common/workcontext.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tonalith {
namespace {

struct Tag final : WorkContext {};

std::vector<TaskGroup::Ended> WaitForAll(TaskGroup& tasks, size_t count) {
    std::vector<TaskGroup::Ended> all;
    while (all.size() < count) {
        const std::vector<TaskGroup::Ended> ended = tasks.wait(5000);
        EXPECT_FALSE(ended.empty()) << "a task never ended";
        if (ended.empty())
            break;
        all.insert(all.end(), ended.begin(), ended.end());
    }
    return all;
}

TEST(TaskGroup, EndsComeBackInTheOrderTheyCameWithTheirFailures) {
    const auto tag = std::make_shared<Tag>();
    const ScopedWorkContext context(tag);
    std::promise<void> releaseFirst;
    std::shared_future<void> first = releaseFirst.get_future().share();
    std::atomic<bool> sawContext{true};

    TaskGroup tasks;
    const int slow = tasks.start([&] {
        first.wait();
        sawContext = sawContext && CurrentWorkContext() == tag;
    });
    const int failing = tasks.start([&] {
        sawContext = sawContext && CurrentWorkContext() == tag;
        throw std::runtime_error("no speech");
    });
    EXPECT_EQ(tasks.running(), 2);

    std::vector<TaskGroup::Ended> ended = WaitForAll(tasks, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].task, failing);
    ASSERT_TRUE(ended[0].failure);
    EXPECT_THROW(std::rethrow_exception(ended[0].failure), std::runtime_error);
    EXPECT_EQ(tasks.running(), 1);

    releaseFirst.set_value();
    ended = WaitForAll(tasks, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].task, slow);
    EXPECT_FALSE(ended[0].failure);
    EXPECT_EQ(tasks.running(), 0);
    EXPECT_TRUE(tasks.wait(10).empty());
    EXPECT_TRUE(sawContext);
}

TEST(TaskGroup, TheWindowsEventsFlowWhileItWaits) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    // A timer on the window's thread lets the task end: it fires only if the wait lets it. The
    // task gives up after a while, so that a wait that does not let it cannot hang the test.
    std::atomic<bool> fired{false};
    std::atomic<bool> endedByTimer{false};
    TaskGroup tasks;
    tasks.start([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!fired && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        endedByTimer = fired.load();
    });
    QTimer::singleShot(50, [&fired] { fired = true; });
    EXPECT_EQ(WaitForAll(tasks, 1).size(), 1u);
    EXPECT_TRUE(endedByTimer);
}

// Children started on the group's thread and from tasks side by side, as the run speaks and
// encodes chunks: each gets its own child's exit code back. (A ThreadSanitizer build checks here
// too that a child's start leaves what it knows of the threads and their locks whole.)
TEST(TaskGroup, TasksStartChildrenSideBySide) {
    const auto exitCode = [](int task) {
        StartedChild started = StartChild(task % 2 ? QStringLiteral("/bin/false") : QStringLiteral("/bin/true"), {});
        if (!started.child)
            return started.startFailure;
        while (!started.child->waitForEnd(PollMilliseconds)) {}
        return started.child->exitCode();
    };
    EXPECT_EQ(exitCode(0), 0);
    std::vector<int> codes(4, -1);
    TaskGroup tasks;
    for (int task = 0; task < 4; ++task)
        tasks.start([&codes, &exitCode, task] { codes[task] = exitCode(task); });
    EXPECT_EQ(exitCode(1), 1);
    EXPECT_EQ(WaitForAll(tasks, 4).size(), 4u);
    EXPECT_EQ(codes, std::vector<int>({0, 1, 0, 1}));
}

// A stop wakes a task out of its wait for a child: the child is ended at once (not at the next
// poll of a long one), the task learns it was stopped, and a task started after the stop finds
// it so too. A group made inside a task is stopped with the group around it.
TEST(TaskGroup, AStopEndsTheChildrenOfItsTasksAndOfGroupsInsideThem) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "a group inside a task" : "the group's own task");
        std::atomic<bool> started{false};
        std::atomic<int> signal{-1};
        auto waitForSleep = [&] {
            StartedChild sleep = StartChild(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
            ASSERT_TRUE(sleep.child);
            started = true;
            EXPECT_TRUE(sleep.child->waitForEnd(20000)) << "the stop did not wake the wait";
            signal = sleep.child->endSignal();
            ThrowIfStopped();
        };
        TaskGroup tasks;
        const auto began = std::chrono::steady_clock::now();
        tasks.start([&] {
            if (nested)
                RunAndWait(waitForSleep);
            else
                waitForSleep();
        });
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(tasks.stopping());
        tasks.stop();
        EXPECT_TRUE(tasks.stopping());
        const std::vector<TaskGroup::Ended> ended = WaitForAll(tasks, 1);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
        EXPECT_EQ(signal, SIGKILL);
        ASSERT_TRUE(ended[0].failure);
        EXPECT_THROW(std::rethrow_exception(ended[0].failure), Stopped);

        bool stoppedLater = false;
        tasks.start([&] { stoppedLater = StopRequested(); });
        WaitForAll(tasks, 1);
        EXPECT_TRUE(stoppedLater);
    }
    EXPECT_FALSE(StopRequested()) << "outside every task";
}

// A call handed to the window's thread gives back what it threw, also to a task the window's
// thread is waiting for; a call the window's thread drops unrun (the program ending) is a
// failure for the caller, not a silent return.
TEST(RunOnMainThread, HandsBackFailuresAndDroppedCalls) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    TaskGroup tasks;
    bool ranOnWindowThread = false;
    tasks.start([&] {
        RunOnMainThread([&] { ranOnWindowThread = OnMainThread(); });
        RunOnMainThread([] { throw Failure(QStringLiteral("no answer")); });
    });
    std::vector<TaskGroup::Ended> ended = WaitForAll(tasks, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ranOnWindowThread);
    ASSERT_TRUE(ended[0].failure);
    try {
        std::rethrow_exception(ended[0].failure);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("no answer"));
    }

    // Posted calls keep their order among themselves and with calls handed over.
    const auto order = std::make_shared<QStringList>();  // written on the window's thread only
    std::thread([order] {
        PostToMainThread([order] { *order << QStringLiteral("posted 1"); });
        PostToMainThread([] { throw Failure(QStringLiteral("dropped, not fatal")); });
        PostToMainThread([order] { *order << QStringLiteral("posted 2"); });
        RunOnMainThread([order] { *order << QStringLiteral("handed over"); });
    }).detach();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (order->size() < 3 && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(*order,
              QStringList({QStringLiteral("posted 1"), QStringLiteral("posted 2"), QStringLiteral("handed over")}));

    // The window closes with a call pending: its calls are dropped unrun.
    std::atomic<bool> asking{false};
    std::atomic<bool> ran{false};
    std::promise<QString> outcome;
    std::thread caller([&] {
        asking = true;
        try {
            RunOnMainThread([&] { ran = true; });
            outcome.set_value(QStringLiteral("returned"));
        } catch (const Failure& failure) {
            outcome.set_value(failure.description());
        }
    });
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the call is on its way meanwhile
    DropCallsToMainThread();
    caller.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(outcome.get_future().get(), QStringLiteral("The window closed before it could answer."));
}

}  // namespace
}  // namespace tonalith
