// How the controls follow the window's size. At the design size every control stands where the
// designer put it; extra width widens the list, the buttons beside each other, the frames, the
// sliders, the voice list and the folder text, and moves what stands at a right edge with it;
// extra height goes to the list.
#include "form1.h"

#include "textprogressbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTreeWidget>

#include <cmath>

namespace tonalith {
namespace {

int share(double part, int extra) { return static_cast<int>(std::lround(part * extra)); }

}  // namespace

void Form1::anchor(QWidget* control, double left, double width, double top, double height) {
    m_anchors.push_back(ControlAnchor{control, control->geometry(), left, width, top, height});
}

void Form1::anchorControls() {
    // Share of the extra width taken by the left edge and by the width, and the same for the
    // extra height. Controls inside a frame only ever widen or move sideways.
    anchor(ListView1, 0, 1, 0, 1);
    for (QWidget* left : {PushButton3, PushButton2})
        anchor(left, 0, 0.5, 1, 0);
    for (QWidget* right : {PushButton4, PushButton5})
        anchor(right, 0.5, 0.5, 1, 0);
    for (QWidget* full : std::initializer_list<QWidget*>{Frame1, Frame4, Frame2, Frame5, PushButton1, ProgressBar1})
        anchor(full, 0, 1, 1, 0);
    anchor(PushButton9, 1, 0, 1, 0);

    for (QWidget* wide :
         std::initializer_list<QWidget*>{lblVolume, Slider1, Slider2, Combo1, Option1, Option2, Frame3, Text1})
        anchor(wide, 0, 1, 0, 0);
    for (QWidget* right :
         std::initializer_list<QWidget*>{Label3, Label5, PushButton14, PushButton6, PushButton8, PushButton7})
        anchor(right, 1, 0, 0, 0);
    anchor(lblSpeed, 0.5, 0, 0, 0);  // stays centred over the slider
    anchor(ReadingCheck, 1, 0, 0, 0);
}

void Form1::placeControls() {
    const int dx = std::max(0, width() - m_designSize.width());
    const int dy = std::max(0, height() - m_designSize.height());
    for (const ControlAnchor& a : m_anchors) {
        const int left = a.design.left() + share(a.left, dx);
        const int right = a.design.left() + a.design.width() + share(a.left + a.width, dx);
        const int top = a.design.top() + share(a.top, dy);
        const int bottom = a.design.top() + a.design.height() + share(a.top + a.height, dy);
        a.widget->setGeometry(left, top, right - left, bottom - top);
    }
}

void Form1::resizeEvent(QResizeEvent* event) {
    placeControls();
    QWidget::resizeEvent(event);
}

void Form1::fitListColumn(int oldVisibleWidth, int visibleWidth) {
    // The one column reaches the list's right edge; a column the user pulled wider than the
    // list stays as wide, so its "|" line can still be moved out of the window to read long
    // paths.
    if (ListView1->columnCount() < 1)
        return;
    const int column = ListView1->columnWidth(0);
    if (column <= oldVisibleWidth || column < visibleWidth)
        ListView1->setColumnWidth(0, visibleWidth);
}

}  // namespace tonalith
