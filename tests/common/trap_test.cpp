/*
 * Tests the error report text and Trap. Trap runs each statement through at(line, fn), reports
 * anything it throws under the procedure's name and that line, and then carries on with the next
 * statement. Also covered are the silent mode, value's fallback, nesting, and title shortening.
 */
#include "common/trap.h"
#include "common/appinfo.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace tonalith;
using tonalith::testkit::ScriptedDialogs;

TEST(ErrorReport, TextByteForByte) {
    // The layout is: description, CRLF, "in …Form.procedure at line N", two lone CRs, then the
    // request to email a screenshot.
    EXPECT_EQ(ErrorReportText(QStringLiteral("Class not registered"), Literal::PushButton14_Click, 108),
              QStringLiteral("Class not registered\r\nin Tonalith2021/08/31.Form1.PushButton14_Click at line 108\r\r"
                             "Please email screenshot of this message to ") +
                  SupportEmail);
    // An empty description still leaves the leading CRLF, so the location line stays second.
    EXPECT_EQ(ErrorReportText(QString(), Literal::GetSubDirectories2016, 100),
              QStringLiteral("\r\nin Brintle2021/08/31.AddFolder.GetSubDirectories2016 at line 100\r\r"
                             "Please email screenshot of this message to ") +
                  SupportEmail);
}

// Both Failure and std::runtime_error are caught and reported in order. The statements at 102 and
// 106 still run, and failed() stays true after the first failure.
TEST(ErrorReport, FailuresAreReportedInOrderAndTheNextStatementRuns) {
    ScriptedDialogs dialogs;
    dialogs.expectMessage(ErrorReportText(QStringLiteral("first"), Literal::PushButton1_Click, 100))
        .expectMessage(ErrorReportText(QStringLiteral("second"), Literal::PushButton1_Click, 104));
    QStringList ran;
    Trap trap(Literal::PushButton1_Click);
    trap.at(100, [&] { throw Failure(QStringLiteral("first")); });
    trap.at(102, [&] { ran << "102"; });
    trap.at(104, [&] { throw std::runtime_error("second"); });
    trap.at(106, [&] { ran << "106"; });
    EXPECT_EQ(ran, QStringList({"102", "106"}));
    EXPECT_TRUE(trap.failed());
    const auto records = dialogs.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].title, QStringLiteral("Application Error"));
    EXPECT_EQ(records[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(records[0].buttons, MessageButtons::Ok);
}

// at returns true when its statement completed. Here stage's inner trap handles its own failure,
// so the outer statement at 162 succeeds.
TEST(ErrorReport, SilentModeAndNestedTraps) {
    ScriptedDialogs dialogs;
    // A stage with its own trap reports under its own name and carries on; the caller's
    // statement completes.
    dialogs.expectMessage(ErrorReportText(QStringLiteral("inner"), Literal::CutTextFileFSO, 120));
    auto stage = [] {
        Trap inner(Literal::CutTextFileFSO);
        inner.at(120, [] { throw Failure(QStringLiteral("inner")); });
        inner.at(122, [] {});
    };
    // A procedure without a trap fails the calling statement.
    dialogs.expectMessage(ErrorReportText(QStringLiteral("untrapped"), Literal::PushButton1_Click, 172));
    Trap outer(Literal::PushButton1_Click);
    EXPECT_TRUE(outer.at(162, stage));
    EXPECT_FALSE(outer.at(172, [] { throw Failure(QStringLiteral("untrapped")); }));

    // A silent trap records the failure but shows nothing, which is why the dialog count is still
    // 2 at the end.
    Trap silent(Literal::SaveToWAV, Trap::Mode::Silent);
    EXPECT_FALSE(silent.at(100, [] { throw Failure(QStringLiteral("ignored")); }));
    EXPECT_TRUE(silent.failed());
    EXPECT_EQ(silent.value(102, 7, [] { return 9; }), 9);
    // value returns the callable's result, or the given fallback if the callable throws.
    EXPECT_EQ(silent.value(104, 7, []() -> int { throw Failure(QStringLiteral("x")); }), 7);
    EXPECT_EQ(dialogs.records().size(), 2);
}

// A title without a space is returned whole. Otherwise one cut at the last space is made, even for
// a short title such as "Alpha Beta Gamma".
TEST(ApplicationTitle, CutsAtTheLastSpace) {
    EXPECT_EQ(MakeApplicationTitle(QStringLiteral("Tonalith")), QStringLiteral("Tonalith"));
    EXPECT_EQ(MakeApplicationTitle(QStringLiteral("Alpha Beta Gamma")), QStringLiteral("Alpha Beta"));
    // Five words of nine characters: 49 characters, one cut leaves 39.
    EXPECT_EQ(MakeApplicationTitle(QStringLiteral("Abcdefghi Abcdefghi Abcdefghi Abcdefghi Abcdefghi")),
              QStringLiteral("Abcdefghi Abcdefghi Abcdefghi Abcdefghi"));
}
