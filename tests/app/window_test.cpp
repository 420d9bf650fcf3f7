/*
 * Checks the main window's fixed layout: each named control's caption, parent, pixel position and
 * size, plus slider ranges and fonts. It also checks the rule that sets the mouse pointer per
 * control, the "?" advice text, and how TextProgressBar handles values above 100 and captions.
 * Resizing is checked for which controls widen or move, and that they return exactly to the design
 * size. For screen readers it checks accessible names, the throttled progress description, and the
 * tab order. Most tests build a fresh Form1, and those that expect a message use
 * testkit::ScriptedDialogs.
 */
#include "app/form1.h"
#include "app/textprogressbar.h"
#include "support/scripteddialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tonalith;

namespace {
// Returns the visible caption of the widget types that have one. Any other widget gives an empty
// string, which is why lists, sliders, combos and text fields have "" in the inventory.
QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return r->text();
    if (auto* p = qobject_cast<TextProgressBar*>(w))
        return p->caption();
    return QString();
}
}  // namespace

TEST(MainWindow, Inventory) {
    Form1 form;
    // The window is 536 by 648 pixels at its design size and cannot be made smaller.
    EXPECT_EQ(form.size(), QSize(536, 648));
    EXPECT_EQ(form.minimumSize(), form.size());  // the design size is the smallest

    struct Row {
        const char* name;
        const char* caption;
        const char* parent;
        int l, t, w, h;
    };
    // Positions in pixels (twips / 15); -1 where only the parent is fixed.
    const Row rows[] = {
        {"ListView1", "", "Form1", 8, 8, 520, 163},
        {"PushButton3", "Add Excel Files", "Form1", 8, 177, 256, 27},
        {"PushButton4", "Add All Excel Files In Folder", "Form1", 272, 177, 256, 27},
        {"PushButton2", "Clear List", "Form1", 8, 211, 256, 27},
        {"PushButton5", "Load Sample/Example Files", "Form1", 272, 211, 256, 27},
        {"Frame1", "Volume Control", "Form1", 8, 241, 520, 74},
        {"Slider1", "", "Frame1", -1, -1, -1, -1},
        {"lblVolume", "", "Frame1", -1, -1, -1, -1},
        {"Label2", "Min.", "Frame1", -1, -1, -1, -1},
        {"Label3", "Max.", "Frame1", -1, -1, -1, -1},
        {"Frame4", "Speed of Speech", "Form1", 8, 317, 520, 74},
        {"Slider2", "", "Frame4", -1, -1, -1, -1},
        {"PushButton14", "Test Speed", "Frame4", -1, -1, -1, -1},
        {"lblSpeed", "", "Frame4", -1, -1, -1, -1},
        {"Label6", "Slow", "Frame4", -1, -1, -1, -1},
        {"Label5", "Fast", "Frame4", -1, -1, -1, -1},
        {"Frame2", "Voice Used", "Form1", 8, 394, 520, 54},
        {"Combo1", "", "Frame2", -1, -1, -1, -1},
        {"PushButton6", "Add Voices", "Frame2", -1, -1, -1, -1},
        {"PushButton8", "Refresh List", "Frame2", -1, -1, -1, -1},
        {"Frame5", "Save Option", "Form1", 8, 451, 520, 121},
        {"Option1", "Save results to this folder:", "Frame5", 16, 20, -1, -1},
        {"Frame3", "", "Frame5", 32, 34, 456, 54},
        {"Text1", "", "Frame3", -1, -1, -1, -1},
        {"PushButton7", "...", "Frame3", -1, -1, -1, -1},
        {"Option2", "Save results in folder of original file", "Frame5", 16, 94, -1, -1},
        {"PushButton1", "Start Converting To MP3", "Form1", 8, 579, 520, -1},
        {"ProgressBar1", "Progress Bar", "Form1", 8, 614, 488, 27},
        {"PushButton9", "?", "Form1", 504, 614, 24, 27},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup by object name searches all descendants, and the expected parent is then
        // checked separately.
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(captionOf(w), QString::fromLatin1(row.caption));
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        if (row.l >= 0) {
            EXPECT_EQ(w->x(), row.l);
        }
        if (row.t >= 0) {
            EXPECT_EQ(w->y(), row.t);
        }
        if (row.w >= 0) {
            EXPECT_EQ(w->width(), row.w);
        }
        if (row.h >= 0) {
            EXPECT_EQ(w->height(), row.h);
        }
        // Children stay inside their parent.
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << row.name;
    }

    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_EQ(form.Slider1->minimum(), 0);
    EXPECT_EQ(form.Slider1->maximum(), 100);
    // The rate runs from -10 to 10 and the volume from 0 to 100. The voice tests rely on these
    // ranges to skip values.
    EXPECT_EQ(form.Slider2->minimum(), -10);
    EXPECT_EQ(form.Slider2->maximum(), 10);
    EXPECT_EQ(form.Slider1->pageStep(), 5);
    EXPECT_EQ(form.ListView1->toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to right and out "
                             "of window to reveal full names."));
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(form.font().bold());
    EXPECT_EQ(form.font().pointSizeF(), 9.0);
    EXPECT_EQ(form.PushButton1->font().pointSizeF(), 11.25);
    EXPECT_TRUE(form.PushButton1->font().bold());
}

TEST(MainWindow, PointerRule) {
    Form1 form;
    // A move with no button held is sent at (2, 2) inside the widget, which is where the pointer
    // rule is applied.
    auto move = [](QWidget* w) {
        QMouseEvent event(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    move(form.PushButton3);
    EXPECT_EQ(form.mousePointer(), MousePointer::Custom);
    move(form.Frame1);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    move(form.PushButton9);
    EXPECT_EQ(form.mousePointer(), MousePointer::Custom);
    // A control with no rule of its own leaves the pointer as the last rule set it. Here that is
    // the hand from PushButton9, and after Text1 it is the arrow.
    move(form.PushButton14);  // no rule: keeps the hand
    EXPECT_EQ(form.mousePointer(), MousePointer::Custom);
    move(form.Text1);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    move(form.PushButton14);  // keeps the arrow
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    move(&form);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);

    // Once the pointer is Busy, moving over any control leaves it Busy, and the actual cursor
    // shape is the wait cursor.
    form.setMousePointer(MousePointer::Busy);
    for (QWidget* w : {static_cast<QWidget*>(form.PushButton1), static_cast<QWidget*>(form.Frame3),
                       static_cast<QWidget*>(form.ListView1->viewport()), static_cast<QWidget*>(&form)}) {
        move(w);
        EXPECT_EQ(form.mousePointer(), MousePointer::Busy);
    }
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
}

// The advice says what can still be changed during a run and what waits for its end.
TEST(MainWindow, MultitaskingAdvice) {
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(
        QStringLiteral("Most software, and all software on www.quilvara.example, allows you to multitask (do "
                       "other things) while it is running.\r\n\r\nThis software does too: its window stays "
                       "usable during a conversion. A conversion keeps the processor busy, so other programs may "
                       "run slower until it ends.\r\n\r\nWhile a conversion is running, you can add more "
                       "files: they are converted at the end of the running conversion. Stop Converting (or "
                       "Escape) stops it: the MP3 files made so far are kept. The voice, the volume, the speed "
                       "and where the results are saved stay as they were when you pressed Start, and the list "
                       "keeps its order, so the controls that change them are unavailable until the conversion "
                       "ends, as are Clear List, Test Speed and Refresh List."));
    Form1 form;
    form.PushButton9->click();
    // QList::value gives a default record when nothing was shown, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(dialogs.records().value(0).icon, MessageIcon::None);
}

TEST(MainWindow, ProgressBarTakesValuesAbove100) {
    TextProgressBar bar;
    // The real value is kept as given, while the integer value shown by the bar stops at 100.
    bar.setRealValue(133.5);
    EXPECT_DOUBLE_EQ(bar.realValue(), 133.5);
    EXPECT_EQ(bar.value(), 100);
    bar.setCaption(QStringLiteral("Processing: 50% done"));
    // The caption is returned as the bar's text, unchanged.
    EXPECT_EQ(bar.text(), QStringLiteral("Processing: 50% done"));
}

TEST(MainWindow, GrowingWidensTheListTheFramesAndTheirFieldsAndKeepsRightEdges) {
    Form1 form;
    auto geometries = [&] {
        // Controls are collected by object name from the form's direct children and from each
        // frame's direct children. Frame3 sits inside Frame5, so its children are collected too.
        std::map<QString, QRect> all;
        for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->objectName().isEmpty())
                all[w->objectName()] = w->geometry();
        for (QWidget* frame : {form.Frame1, form.Frame2, form.Frame3, form.Frame4, form.Frame5})
            for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                all[w->objectName()] = w->geometry();
        return all;
    };
    form.show();  // a hidden window hears of its new size only when shown
    const auto design = geometries();
    // The window grows by dx = 300 and dy = 200. PushButton3 and PushButton4 each take half of the
    // extra width: PushButton3 widens by 150, and PushButton4 moves right 150 and widens by 150.
    // Their right edges therefore meet where they did before.
    const int dx = 300, dy = 200;
    form.resize(form.width() + dx, form.height() + dy);
    const auto grown = geometries();

    struct Row {
        const char* name;
        int moveX, growW, moveY, growH;
    };
    const Row rows[] = {
        {"ListView1", 0, dx, 0, dy},   {"PushButton3", 0, dx / 2, dy, 0}, {"PushButton4", dx / 2, dx / 2, dy, 0},
        {"Frame1", 0, dx, dy, 0},      {"Slider1", 0, dx, 0, 0},          {"Label3", dx, 0, 0, 0},
        {"PushButton14", dx, 0, 0, 0}, {"Slider2", 0, dx, 0, 0},          {"Combo1", 0, dx, 0, 0},
        {"PushButton8", dx, 0, 0, 0},  {"Frame3", 0, dx, 0, 0},           {"Text1", 0, dx, 0, 0},
        {"PushButton7", dx, 0, 0, 0},  {"PushButton1", 0, dx, dy, 0},     {"ProgressBar1", 0, dx, dy, 0},
        {"PushButton9", dx, 0, dy, 0}, {"lblSpeed", dx / 2, 0, 0, 0},     {"Label2", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect before = design.at(QString::fromLatin1(row.name));
        const QRect after = grown.at(QString::fromLatin1(row.name));
        EXPECT_EQ(after.x() - before.x(), row.moveX);
        EXPECT_EQ(after.width() - before.width(), row.growW);
        EXPECT_EQ(after.y() - before.y(), row.moveY);
        EXPECT_EQ(after.height() - before.height(), row.growH);
    }

    // Back at the design size every control is where it started.
    form.resize(form.minimumSize());
    // Comparing the whole map, rather than only the rows above, also catches a control that fails
    // to return after growing.
    EXPECT_EQ(geometries(), design);
}

// The caption changes several times a second during a run: the bar keeps its name, and its
// description follows the caption no more often than every DescribedEveryMs, ending on the
// latest caption.
TEST(MainWindow, ProgressBarKeepsItsNameAndDescribesTheCaptionNowAndThen) {
    Form1 form;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.ProgressBar1);
    QElapsedTimer clock;
    clock.start();
    QStringList descriptions;
    // The shortest gap starts at one full interval, so a single change in description leaves it at
    // that value.
    qint64 lastChangeMs = -1, shortestGapMs = TextProgressBar::DescribedEveryMs;
    // The loop runs for two intervals plus 500 ms. Every 20 ms or so it sets a new caption, and it
    // records each change in the description with the time since the previous change.
    for (int step = 0; clock.elapsed() < 2 * TextProgressBar::DescribedEveryMs + 500; ++step) {
        form.ProgressBar1->setCaption(QStringLiteral("Processing file 1 of 2.. %1").arg(step));
        QApplication::processEvents();
        QThread::msleep(20);
        QApplication::processEvents();
        // The accessible name stays fixed whatever the caption, and only the description follows
        // the caption.
        EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Conversion progress"));
        const QString now = bar->text(QAccessible::Description);
        if (descriptions.isEmpty() || descriptions.last() != now) {
            if (lastChangeMs >= 0)
                shortestGapMs = std::min(shortestGapMs, clock.elapsed() - lastChangeMs);
            lastChangeMs = clock.elapsed();
            descriptions << now;
        }
    }
    EXPECT_GE(descriptions.size(), 2);
    // Two to four distinct descriptions fit a loop of a little over two intervals. A description
    // for every caption would give far more.
    EXPECT_LE(descriptions.size(), 4);
    // Up to 100 ms of timer lateness or early firing is tolerated.
    EXPECT_GE(shortestGapMs, TextProgressBar::DescribedEveryMs - 100);
    // The last caption is described once the interval is over.
    form.ProgressBar1->setCaption(QStringLiteral("Progress Bar"));
    // The loop waits up to four intervals from the start of the test, in 50 ms event waits, for
    // the final caption to be described.
    while (bar->text(QAccessible::Description) != QStringLiteral("Progress Bar") &&
           clock.elapsed() < 4 * TextProgressBar::DescribedEveryMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(bar->text(QAccessible::Description), QStringLiteral("Progress Bar"));
}

// Enter presses the button in focus, as Space does; Delete removes the workbook in focus even
// when the keyboard has not selected it.
TEST(MainWindow, EnterPressesTheFocusedButtonAndDeleteTakesTheFocusedWorkbook) {
    Form1 form;
    form.show();
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage();  // the advice behind "?"
    form.PushButton9->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.PushButton9, &enter);
    // Enter pressed on the focused "?" button showed the advice, just as a click would.
    EXPECT_EQ(dialogs.messages().size(), 1);

    form.ListView1->setColumnCount(1);
    for (const char* path : {"/data/A.xlsx", "/data/B.xlsx"})
        new QTreeWidgetItem(form.ListView1, QStringList{QString::fromLatin1(path)});
    form.ListView1->clearSelection();
    // NoUpdate makes B the current item without selecting it, so Delete must act on the focused
    // item and not on the selection.
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(form.ListView1->selectedItems().isEmpty());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form.ListView1, &del);
    // Only B was removed, leaving A.
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("/data/A.xlsx"));
}

TEST(MainWindow, ScreenReaderNamesAndTabOrder) {
    Form1 form;
    struct Row {
        QWidget* control;
        const char* name;
    };
    const Row rows[] = {
        {form.ListView1, "Excel File(s)"},          {form.Slider1, "Volume Control"},
        {form.Slider2, "Speed of Speech"},          {form.Text1, "Save results to this folder"},
        {form.PushButton7, "Choose output folder"}, {form.PushButton1, "Start Converting To MP3"},
        {form.ProgressBar1, "Conversion progress"}, {form.PushButton9, "What to expect during a conversion"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(row.name));
    }
    // A voice list is named by its voice on this desktop; screen readers say its label, the frame.
    bool labelledByFrame = false;
    for (const auto& [target, relation] :
         QAccessible::queryAccessibleInterface(form.Combo1)->relations(QAccessible::Label))
        labelledByFrame = labelledByFrame || target->text(QAccessible::Name) == QStringLiteral("Voice Used");
    EXPECT_TRUE(labelledByFrame);
    // What the "..." and "?" buttons do is not in their captions.
    EXPECT_FALSE(form.PushButton7->accessibleDescription().isEmpty());
    EXPECT_FALSE(form.PushButton9->accessibleDescription().isEmpty());
    // No button is named by a glyph alone.
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        const QString name =
            QAccessible::queryAccessibleInterface(const_cast<QPushButton*>(button))->text(QAccessible::Name);
        // \w requires at least one letter, digit or underscore, so names such as "..." or "?"
        // alone fail.
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("\\w"))))
            << button->objectName().toStdString() << " is named " << name.toStdString();
    }

    // Tab visits the controls from top to bottom, each once, and comes back to the list.
    QStringList order;
    QWidget* w = form.ListView1;
    // Widgets in the focus chain that do not take focus from Tab are skipped. The cap of 40 ends
    // the loop if the chain never returns to the list.
    do {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w != form.ListView1 && (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            w = w->nextInFocusChain();
    } while (w != form.ListView1 && order.size() < 40);
    // ReadingCheck is expected between Slider2 and Combo1, in the order a user tabbing from the
    // top would meet it.
    EXPECT_EQ(order, (QStringList{"ListView1", "PushButton3", "PushButton4", "PushButton2", "PushButton5", "Slider1",
                                  "PushButton14", "Slider2", "ReadingCheck", "Combo1", "PushButton6", "PushButton8",
                                  "Option1", "Text1", "PushButton7", "Option2", "PushButton1", "PushButton9"}));
}
