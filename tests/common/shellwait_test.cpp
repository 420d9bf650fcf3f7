/*
 * Checks the child-waiting helpers of common/shellwait: half-to-even rounding, the texts and
 * values a WaitBar receives while a child runs, and the exit codes of real children and of
 * children that fail to start. CountedChild ends on a chosen poll without sleeping, and
 * RecordingBar keeps every text and value in order. With these, WaitOffThread drives ShellAndWait
 * on its own thread, and the tests compare the bar's record poll by poll.
 */
#include "common/shellwait.h"
#include "common/failure.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tonalith;

namespace {

// A child that ends on its n-th poll, at once and without sleeping.
class CountedChild final : public ChildProcess {
public:
    // waitForEnd first returns true on poll endsOnPoll; exitCode then gives the chosen code.
    explicit CountedChild(int endsOnPoll, int code = 0) : m_endsOn(endsOnPoll), m_code(code) {}
    bool waitForEnd(int) override { return ++m_polls >= m_endsOn; }
    int exitCode() const override { return m_code; }
    void kill() override {}

private:
    int m_endsOn, m_code, m_polls = 0;
};

struct RecordingBar final : WaitBar {
    // Each text is stored with the number of values set before it, which places texts among
    // values.
    std::vector<std::pair<int, QString>> texts;  // (number of values set so far, text)
    std::vector<double> values;
    void setText(const QString& text) override { texts.emplace_back(int(values.size()), text); }
    void setValue(double value) override { values.push_back(value); }
};

// Off the window's thread every poll is one call of waitForEnd, so the polls can be counted.
int WaitOffThread(int endsOnPoll, RecordingBar* bar, const QString& caption, int start, int files) {
    int result = 0;
    std::thread([&] {
        StartedChild started;
        started.child = std::make_unique<CountedChild>(endsOnPoll, 7);
        result = ShellAndWait(std::move(started), bar, caption, start, files);
    }).join();
    return result;
}

}  // namespace

// Halves go to the even neighbour, positive or negative; 3e9 is outside int and throws Failure.
TEST(ProcessWait, RoundHalfEven) {
    const std::pair<double, int> cases[] = {{0.5, 0},    {1.5, 2},    {2.5, 2},    {-0.5, 0},   {-1.5, -2},
                                            {33.33, 33}, {66.67, 67}, {2.4999, 2}, {100.0, 100}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RoundHalfEven(in), out) << in;
    EXPECT_THROW(RoundHalfEven(3e9), Failure);
}

TEST(ProcessWait, BarCounterStepsAndCap) {
    {
        // At 49 polls only the caption is ever set, and the child's exit code 7 still comes back.
        SCOPED_TRACE("a join that ends before 50 polls shows nothing new");
        RecordingBar bar;
        EXPECT_EQ(WaitOffThread(49, &bar, QStringLiteral("Processing: a.xls"), 33, 3), 7);
        ASSERT_EQ(bar.texts.size(), 1u);
        EXPECT_EQ(bar.texts[0].second, QStringLiteral("Processing: a.xls"));
        EXPECT_TRUE(bar.values.empty());
    }
    {
        SCOPED_TRACE("an empty caption: no leading comma; Progress Bar at the end");
        RecordingBar bar;
        // At 52 polls there are three "Please wait.." texts, counting 0, 1 and 2. An empty caption
        // then ends as "Progress Bar".
        WaitOffThread(52, &bar, QString(), 0, 1);
        ASSERT_EQ(bar.texts.size(), 4u);
        EXPECT_EQ(bar.texts[0].second, QStringLiteral("Please wait.. 0"));
        EXPECT_EQ(bar.texts[2].second, QStringLiteral("Please wait.. 2"));
        EXPECT_EQ(bar.texts[3].second, QStringLiteral("Progress Bar"));
    }
    struct Case {
        int start, files, polls;
        std::vector<double> values;
    };
    // The first value comes at poll 50, then one more every 150 polls. For example, 350 polls give
    // the three values 33, 36 and 39.
    const Case cases[] = {
        {33, 3, 50 + 300, {33, 36, 39}},                                     // step 3, cap 63
        {0, 4, 50 + 1800, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 23}},  // step 2.5 rounds to 2; cap 23
        {100, 10, 50 + 150 * 11, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 109, 109}},  // above 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        RecordingBar bar;
        WaitOffThread(c.polls + 1, &bar, QStringLiteral("C"), c.start, c.files);
        EXPECT_EQ(bar.values, c.values);
        EXPECT_EQ(bar.texts.front().second, QStringLiteral("C, Please wait.. 0"));
        EXPECT_EQ(bar.texts.back().second, QStringLiteral("C"));
    }
    // A null bar is allowed, and the exit code still comes back.
    EXPECT_EQ(WaitOffThread(3, nullptr, QStringLiteral("C"), 0, 1), 7);
}

TEST(ProcessWait, RealChildrenAndStartFailures) {
    int ticks = 0;
    // ShellAndTick returns the child's exit code.
    EXPECT_EQ(ShellAndTick(QStringLiteral("/bin/true"), {}, [&] { ++ticks; }), 0);
    EXPECT_GE(ticks, 1);  // the pass that finds the child ended still ticks
    EXPECT_EQ(ShellAndTick(QStringLiteral("/bin/false"), {}, {}), 1);

    ticks = 0;
    // A program that cannot be started gives ObjectErrorBase + 53, with no tick and no bar text.
    EXPECT_EQ(ShellAndTick(QStringLiteral("/nonexistent/lame"), {}, [&] { ++ticks; }), ObjectErrorBase + 53);
    EXPECT_EQ(ticks, 0);
    RecordingBar bar;
    EXPECT_EQ(ShellAndWait(QStringLiteral("/nonexistent/lame"), {}, &bar, QStringLiteral("C"), 0, 1),
              ObjectErrorBase + 53);
    EXPECT_TRUE(bar.texts.empty());

    // A StartTask whose function returns gives 0; one that throws Failure gives 1.
    EXPECT_EQ(ShellAndWait(StartedChild{StartTask([] {}), 0, {}}, nullptr, {}, 0, 1), 0);
    EXPECT_EQ(
        ShellAndWait(StartedChild{StartTask([] { throw Failure(QStringLiteral("x")); }), 0, {}}, nullptr, {}, 0, 1), 1);
}
