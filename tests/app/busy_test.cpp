// What the window refuses while a run or the spoken test is in progress, and how it says so.
#include "app/form1.h"
#include "app/form1runhost.h"
#include "common/dialogs.h"
#include "conversion/conversionrun.h"
#include "support/scripteddialogs.h"
#include "support/stageswith.h"
#include "support/standinspeech.h"
#include "support/testenv.h"
#include "support/watchingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>

using namespace tonalith;

namespace {

const QString ConversionReason =
    QStringLiteral("Not available while a conversion is running. It is available again when the conversion ends.");
const QString ConversionListReason = QStringLiteral(
    "The list keeps its order while a conversion is running: files added now are converted at its end. Files can "
    "be moved and removed again when the conversion ends.");
const QString TestPhraseReason = QStringLiteral("Not available while the test phrase is spoken.");
const QString TestPhraseListReason = QStringLiteral("The list stays as it is while the test phrase is spoken.");

// A control as the user meets it: whether it works, its tooltip, what a screen reader adds.
struct Look {
    bool enabled = true;
    QString toolTip, description;
    bool operator==(const Look&) const = default;
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << (look.enabled ? "enabled" : "disabled") << ", tooltip \"" << look.toolTip.toStdString()
         << "\", description \"" << look.description.toStdString() << '"';
}

Look LookOf(const QWidget* control) {
    return {control->isEnabled(), control->toolTip(), control->accessibleDescription()};
}

// The controls whose changes a run refuses (what it fixed at Start, and clearing the list), and
// those that stay live (adding joins the run's end). During a run Start is the run's Stop.
std::vector<QWidget*> Refused(const Form1& form) {
    return {form.PushButton2, form.Slider1, form.Slider2, form.PushButton14, form.Combo1,      form.PushButton8,
            form.Option1,     form.Option2, form.Text1,   form.PushButton7,  form.ReadingCheck};
}
std::vector<QWidget*> Live(const Form1& form) {
    return {form.PushButton3, form.PushButton4, form.PushButton5, form.PushButton6, form.PushButton9};
}
// The spoken test refuses every change to the list and the speech controls, and Start.
std::vector<QWidget*> RefusedWhileSpeaking(const Form1& form) {
    return {form.PushButton3, form.PushButton4,  form.PushButton2, form.PushButton5, form.Slider1,
            form.Slider2,     form.PushButton14, form.Combo1,      form.PushButton8, form.PushButton1};
}

std::map<QWidget*, Look> Looks(const Form1& form) {
    std::map<QWidget*, Look> looks;
    for (QWidget* control : Refused(form))
        looks[control] = LookOf(control);
    looks[form.PushButton1] = LookOf(form.PushButton1);
    for (QWidget* control : Live(form))
        looks[control] = LookOf(control);
    looks[form.ListView1] = LookOf(form.ListView1);
    return looks;
}

}  // namespace

// During a run each control whose change it would refuse is disabled and says why; the list stays
// enabled, to be read, and says why it keeps its order; adding stays as it was.
// At the end everything looks as before the run, and the keyboard focus is back on Start.
TEST(BusyWindow, ARunDisablesWhatItRefusesSaysWhyAndGivesItAllBack) {
    testkit::ClearSettings();
    Form1 form;
    form.show();
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    new QTreeWidgetItem(form.ListView1, QStringList{data + QStringLiteral("/Book.xls")});
    form.Option1->click();  // the folder text and its button work
    form.Text1->setText(data + QLatin1Char('/'));
    form.Combo1->addItems({QStringLiteral("first"), QStringLiteral("second")});
    form.Combo1->setCurrentIndex(1);
    form.PushButton1->setFocus();
    const std::map<QWidget*, Look> before = Looks(form);
    ASSERT_EQ(form.Combo1->toolTip(), QStringLiteral("second"));

    std::map<QWidget*, Look> during;
    QWidget* focusDuring = nullptr;
    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    stages.onExtract = [&](const QString&, const QString&, const std::function<void(const QString&)>&) {
        QMetaObject::invokeMethod(
            &form,
            [&] {
                during = Looks(form);
                focusDuring = form.focusWidget();
            },
            Qt::BlockingQueuedConnection);
        return true;
    };
    std::map<QWidget*, Look> whileDone;
    testkit::WatchingDialogs watcher([&] { whileDone = Looks(form); });
    Form1RunHost host(form);
    RunConversion(host, stages);

    ASSERT_EQ(watcher.messages.size(), 1);  // "Done."
    for (QWidget* control : Refused(form)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(during[control], (Look{false, ConversionReason, ConversionReason}));
        EXPECT_EQ(whileDone[control], during[control]);  // the run ends when its last box is closed
    }
    EXPECT_EQ(during[form.ListView1], (Look{true, ConversionListReason, ConversionListReason}));
    EXPECT_TRUE(during[form.PushButton1].enabled);
    EXPECT_TRUE(during[form.PushButton1].description.startsWith(QStringLiteral("Stops the conversion.")));
    for (QWidget* control : Live(form)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(during[control], before.at(control));
        EXPECT_TRUE(during[control].enabled);
    }
    ASSERT_NE(focusDuring, nullptr);
    EXPECT_TRUE(focusDuring->isEnabled());

    EXPECT_EQ(Looks(form), before);
    EXPECT_EQ(form.focusWidget(), form.PushButton1);
}

// The run's host may say that a run started or ended more than once, by the flag or by the
// window's method: the controls still come back with their own texts.
TEST(BusyWindow, RepeatedNewsOfARunLeavesTheControlsAsTheyWere) {
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    const std::map<QWidget*, Look> before = Looks(form);
    form.IsSaving = true;
    form.runningChanged(true);
    EXPECT_TRUE(form.IsSaving);
    EXPECT_EQ(LookOf(form.PushButton2), (Look{false, ConversionReason, ConversionReason}));
    form.runningChanged(false);
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(Looks(form), before);
    form.IsSaving = false;
    EXPECT_EQ(Looks(form), before);
}

// The spoken test refuses the same changes while it speaks, and says so in its own words. The
// test has no sound output: the message that says so comes while the phrase would be spoken.
TEST(BusyWindow, TheSpokenTestSaysWhyWhileItSpeaks) {
    testkit::StandInSpeech speech;
    Form1 form;
    form.show();
    const std::map<QWidget*, Look> before = Looks(form);
    std::map<QWidget*, Look> whileSpeaking;
    testkit::WatchingDialogs watcher([&] { whileSpeaking = Looks(form); });
    form.PushButton14->click();

    ASSERT_EQ(watcher.messages.size(), 1);
    for (QWidget* control : RefusedWhileSpeaking(form)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(whileSpeaking[control], (Look{false, TestPhraseReason, TestPhraseReason}));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{form.Option1, form.Option2, form.Text1, form.PushButton7})
        EXPECT_TRUE(whileSpeaking[control].enabled);
    EXPECT_EQ(whileSpeaking[form.ListView1], (Look{true, TestPhraseListReason, TestPhraseListReason}));
    EXPECT_EQ(Looks(form), before);

    // A run afterwards gives its own reason, not the spoken test's.
    form.runningChanged(true);
    EXPECT_EQ(form.PushButton14->toolTip(), ConversionReason);
    form.runningChanged(false);
}
