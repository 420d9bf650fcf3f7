// What the run shows while it waits for a join, poll by poll.
#include "conversion/joinwait.h"
#include "common/failure.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonalith {
namespace {

// Everything the wait showed, in order; each text keeps how many values had been shown before it,
// so tests can tell where it fell.
struct Shown {
    std::vector<std::pair<int, QString>> texts;  // (number of values shown so far, text)
    std::vector<double> values;
};

// The join ends on poll `polls`: every poll is shown, the one that finds it ended included.
Shown Wait(int polls, const QString& caption, int start, int files) {
    Shown shown;
    JoinWait wait(caption, start, files);
    for (int poll = 1; poll <= polls; ++poll) {
        // A poll may show a text, a value, both or neither.
        const JoinWait::Shown one = wait.poll();
        if (one.text)
            shown.texts.emplace_back(int(shown.values.size()), *one.text);
        if (one.value)
            shown.values.push_back(*one.value);
    }
    // The text shown once the join has ended closes the list.
    shown.texts.emplace_back(int(shown.values.size()), wait.endText());
    return shown;
}

// Ties go to the even neighbour, so 2.5 gives 2 and 1.5 gives 2; 3e9 lies past the range of int
// and throws Failure.
TEST(JoinWait, RoundHalfEven) {
    const std::pair<double, int> cases[] = {{0.5, 0},    {1.5, 2},    {2.5, 2},    {-0.5, 0},   {-1.5, -2},
                                            {33.33, 33}, {66.67, 67}, {2.4999, 2}, {100.0, 100}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RoundHalfEven(in), out) << in;
    EXPECT_THROW(RoundHalfEven(3e9), Failure);
}

TEST(JoinWait, CounterStepsAndCap) {
    {
        SCOPED_TRACE("a join that ends before 50 polls shows nothing new");
        // Nothing is shown before poll 50, so 49 polls leave only the end text, which here is the
        // caption.
        const Shown shown = Wait(49, QStringLiteral("Processing: a.xls"), 33, 3);
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0].second, QStringLiteral("Processing: a.xls"));
        EXPECT_TRUE(shown.values.empty());
    }
    {
        SCOPED_TRACE("an empty caption: no leading comma; Progress Bar at the end");
        const Shown shown = Wait(52, QString(), 0, 1);
        ASSERT_EQ(shown.texts.size(), 4u);
        EXPECT_EQ(shown.texts[0].second, QStringLiteral("Please wait.. 0"));
        EXPECT_EQ(shown.texts[2].second, QStringLiteral("Please wait.. 2"));
        EXPECT_EQ(shown.texts[3].second, QStringLiteral("Progress Bar"));
    }
    struct Case {
        int start, files, polls;
        std::vector<double> values;
    };
    // From poll 50 on, each poll shows the counter text. A value comes at poll 50 and every 150
    // polls after it, growing by the step until it reaches the cap and then holding there.
    const Case cases[] = {
        {33, 3, 50 + 300, {33, 36, 39}},                                     // step 3, cap 63
        {0, 4, 50 + 1800, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 23}},  // step 2.5 rounds to 2; cap 23
        {100, 10, 50 + 150 * 11, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 109, 109}},  // above 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        const Shown shown = Wait(c.polls + 1, QStringLiteral("C"), c.start, c.files);
        EXPECT_EQ(shown.values, c.values);
        EXPECT_EQ(shown.texts.front().second, QStringLiteral("C, Please wait.. 0"));
        EXPECT_EQ(shown.texts.back().second, QStringLiteral("C"));
    }
    // With no workbooks the polls before 50 show nothing, and the 50th, the first one that would
    // show anything, throws Failure.
    JoinWait noWorkbooks(QStringLiteral("C"), 0, 0);
    for (int poll = 1; poll < 50; ++poll)
        noWorkbooks.poll();
    EXPECT_THROW(noWorkbooks.poll(), Failure);
}

}  // namespace
}  // namespace tonalith
