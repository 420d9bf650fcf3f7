// The window's reading choice: the check box in the Voice Used frame, remembered, named for
// screen readers, and taken into the run's plan.
#include "app/form1.h"
#include "app/form1runhost.h"

#include "common/settings.h"
#include "conversion/readingsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

// Clearing the stored choice first makes the unchecked default below depend on nothing that an
// earlier test saved.
TEST(ReadingChoice, ACheckBoxOnTheVoiceFrameThatKeepsTheWindowsShape) {
    SaveSetting(ReadingSetting, QString());
    Form1 form;
    QCheckBox* box = form.ReadingCheck;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), form.Frame2);
    EXPECT_EQ(box->text(), QStringLiteral("Read sheet names and column headings"));
    EXPECT_EQ(box->accessibleName(), box->text());
    EXPECT_FALSE(box->isChecked()) << "the sheet as it shows is the default";
    // The window and frame sizes are pinned, so the box fits without growing the window or moving
    // its frame. The box must also lie inside the frame and overlap none of the voice combo or the
    // two buttons.
    EXPECT_EQ(form.size(), QSize(536, 648));
    EXPECT_EQ(form.Frame2->geometry(), QRect(8, 394, 520, 54));
    EXPECT_TRUE(form.Frame2->rect().contains(box->geometry()));
    for (QWidget* other : std::initializer_list<QWidget*>{form.Combo1, form.PushButton6, form.PushButton8})
        EXPECT_FALSE(box->geometry().intersects(other->geometry())) << other->objectName().toStdString();

    // Wider, it stays at the frame's right edge.
    form.show();
    // right is the gap between the box's right edge and the frame's width. After the window grows
    // 120 pixels wider, the same gap must remain, so the box follows the frame's right edge.
    const int right = form.Frame2->width() - box->geometry().right();
    form.resize(form.width() + 120, form.height());
    EXPECT_EQ(form.Frame2->width() - box->geometry().right(), right);
}

TEST(ReadingChoice, RememberedAndTakenIntoTheRun) {
    SaveSetting(ReadingSetting, QString());
    {
        Form1 form;
        Form1RunHost host(form);
        EXPECT_EQ(host.sheetReading(), SheetReading::AsShown);
        // One click checks the box, and both the stored "table" and the host's AsTable must follow
        // at once, with no other step.
        form.ReadingCheck->click();
        EXPECT_EQ(GetSetting(ReadingSetting), QStringLiteral("table"));
        EXPECT_EQ(host.sheetReading(), SheetReading::AsTable);
    }
    // A new window, built after the first is gone, reads the stored "table" back as checked.
    // Unchecking it stores "rows".
    Form1 again;
    EXPECT_TRUE(again.ReadingCheck->isChecked());
    EXPECT_EQ(Form1RunHost(again).sheetReading(), SheetReading::AsTable);
    again.ReadingCheck->click();
    EXPECT_EQ(GetSetting(ReadingSetting), QStringLiteral("rows"));
}

}  // namespace
