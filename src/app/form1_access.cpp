// What a screen reader says of the window: each control's accessible name (its caption, or the
// caption of the frame or label it belongs to), a description where the control alone does not
// say enough, and a tab order that follows the window from top to bottom.
#include "form1.h"

#include "textprogressbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

namespace tonalith {

void Form1::describeControls() {
    ListView1->setAccessibleName(QStringLiteral("Excel File(s)"));
    ListView1->setAccessibleDescription(
        QStringLiteral("The workbooks to convert, in this order. Delete removes the workbook in focus."));
    Slider1->setAccessibleName(QStringLiteral("Volume Control"));
    Slider1->setAccessibleDescription(QStringLiteral("Volume level, from 0 (Min.) to 100 (Max.)"));
    Slider2->setAccessibleName(QStringLiteral("Speed of Speech"));
    Slider2->setAccessibleDescription(QStringLiteral("Speech rate, from -10 (Slow) to 10 (Fast)"));
    Combo1->setAccessibleName(QStringLiteral("Voice Used"));
    Text1->setAccessibleName(QStringLiteral("Save results to this folder"));
    Text1->setAccessibleDescription(QStringLiteral("The folder the MP3 files are saved to; ~ means your home folder"));
    // A frame without a caption of its own still needs a name.
    Frame3->setAccessibleName(QStringLiteral("Output folder"));
    // A glyph alone names nothing.
    PushButton7->setAccessibleName(QStringLiteral("Choose output folder"));
    PushButton9->setAccessibleName(QStringLiteral("What to expect during a conversion"));
    PushButton7->setAccessibleDescription(QStringLiteral("Choose the folder the results are saved to"));
    PushButton9->setAccessibleDescription(QStringLiteral("What to expect while a conversion runs"));
    PushButton14->setAccessibleDescription(QStringLiteral("Speaks a sentence with the chosen voice, speed and volume"));
    PushButton6->setAccessibleDescription(QStringLiteral("Where more voices come from"));
    PushButton8->setAccessibleDescription(QStringLiteral("Lists the voices installed now"));
    // The caption changes all the time during a run: the name stays, the caption is described.
    ProgressBar1->setAccessibleName(QStringLiteral("Conversion progress"));

    // Top to bottom, and left to right within a row.
    const QWidget* order[] = {ListView1,    PushButton3, PushButton4,  PushButton2, PushButton5, Slider1,
                              PushButton14, Slider2,     ReadingCheck, Combo1,      PushButton6, PushButton8,
                              Option1,      Text1,       PushButton7,  Option2,     PushButton1, PushButton9};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    // The sliders take the keyboard focus from Tab, not only from a click.
    Slider1->setFocusPolicy(Qt::StrongFocus);
    Slider2->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace tonalith
