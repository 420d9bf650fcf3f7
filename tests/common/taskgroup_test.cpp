// Tasks side by side: their ends come back once each, in the order they ended, with what they
// threw and in the starting thread's work context; the window's events flow while the run waits.
#include "common/taskgroup.h"
#include "common/shellwait.h"
#include "common/workcontext.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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
        return ShellAndTick(task % 2 ? QStringLiteral("/bin/false") : QStringLiteral("/bin/true"), {}, {});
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

}  // namespace
}  // namespace tonalith
