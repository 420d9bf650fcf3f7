/*
 * Drives the main form's workbook list with synthetic mouse, key and drop events and with its
 * buttons, then checks the items, selection, cursor, scroll position and stored settings that
 * result. The fixture clears settings, shows a Form1 and answers its dialogs through a
 * ScriptedDialogs member. Helpers fill the list directly, read it back and send events to its
 * viewport. Table-driven tests clear and refill the list for each row, so every case starts from
 * the same state. Dialog answers are queued with expect calls before the click that uses them.
 */
#include "app/form1.h"
#include "app/listviewitems.h"
#include "common/appinfo.h"
#include "common/paths.h"
#include "common/settings.h"
#include "inputs/adding.h"
#include "inputs/samplefiles.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <functional>

using namespace tonalith;

namespace {

// Shared setup for the list tests; dialogs is declared before form, so it is built before the form
// and destroyed after it.
class InputListView : public ::testing::Test {
protected:
    // Runs before each test so that settings stored by an earlier test cannot change this one.
    void SetUp() override {
        testkit::ClearSettings();
        // The column that start-up creates.
        form.ListView1->setColumnCount(1);
        form.ListView1->setHeaderLabels({" Excel File(s)"});
        form.ListView1->setColumnWidth(0, 7000 / 15);
        form.show();
        // Lets the shown form handle its pending events before any test reads item rectangles.
        QApplication::processEvents();
    }

    QTreeWidget* list() { return form.ListView1; }
    // The tree's mouse events arrive at its viewport, so pointer events are sent there in the
    // viewport's coordinates.
    QWidget* viewport() { return form.ListView1->viewport(); }

    // Items as they stand, the same path twice included (the list's own adding passes over a
    // file listed already).
    void fill(const QStringList& paths) {
        // An item created with the list as its parent is appended as a top-level row; this
        // bypasses the form's adding, which is why repeats survive.
        for (const QString& p : paths)
            new QTreeWidgetItem(list(), QStringList{p});
    }
    // Column 0 text of every top-level row, top to bottom.
    QStringList items() {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0);
        return out;
    }
    // Viewport coordinates of a row's centre, which is the local position mouse() sends.
    QPoint centreOf(int row) { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
    // A point 10 px in and 3 px above the viewport's bottom; with the short lists used here no row
    // reaches it.
    QPoint emptySpace() { return QPoint(10, viewport()->height() - 3); }

    // The global x follows the local point, but the global y is screenY, so the pointer's height
    // on the screen can differ from the row it hits (the scrolling test varies only that). Moves
    // report no changed button, and held defaults to the left button so moves count as a drag.
    void mouse(QEvent::Type type, QPoint at, int screenY = 330, Qt::MouseButtons held = Qt::LeftButton) {
        const QPointF global(viewport()->mapToGlobal(at).x(), screenY);
        QMouseEvent event(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at); }
    void moveTo(QPoint at, int screenY = 330) { mouse(QEvent::MouseMove, at, screenY); }
    // A release reports that no button is held any more.
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, 330, Qt::NoButton); }
    // Key presses go to the tree widget itself, not to its viewport.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(list(), &event);
    }
    // setCurrentItem with its default command also selects the row.
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    // Returns -1 when nothing is selected, otherwise the row of the first selected item.
    int selectedRow() {
        const auto selected = list()->selectedItems();
        return selected.isEmpty() ? -1 : list()->indexOfTopLevelItem(selected.first());
    }

    testkit::ScriptedDialogs dialogs;
    Form1 form;
};

}  // namespace

// Each case presses on row 0, moves over the rows in over, then releases. For "walk down": A,B,C
// over row 1 gives B,A,C, and over row 2 gives B,C,A, with the carried A selected at 2. For "same
// path, then on": row 1 holds the same path, so nothing moves; row 2 then swaps A with B, giving
// B,A,A.
TEST_F(InputListView, ReorderSwapsTheCarriedPathWithTheItemUnderThePointer) {
    struct Case {
        const char* name;
        QStringList start;
        QList<int> over;
        QStringList end;
        int selected;
    };
    const Case cases[] = {
        {"walk down over each item", {"A", "B", "C"}, {1, 2}, {"B", "C", "A"}, 2},
        {"straight onto the last", {"A", "B", "C"}, {2}, {"C", "B", "A"}, 2},
        {"down and back up", {"A", "B", "C"}, {1, 2, 1, 0}, {"A", "B", "C"}, 0},
        {"same path does not move", {"A", "A", "B"}, {1}, {"A", "A", "B"}, 0},
        {"same path, then on", {"A", "A", "B"}, {1, 2}, {"B", "A", "A"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rows left by the previous case.
        list()->clear();
        fill(c.start);
        press(centreOf(0));
        for (int row : c.over)
            moveTo(centreOf(row));
        // Released over the last row moved to, so the release itself adds no further move.
        release(centreOf(c.over.last()));
        EXPECT_EQ(items(), c.end);
        EXPECT_EQ(selectedRow(), c.selected);
    }
}

TEST_F(InputListView, APressOnEmptySpaceCarriesTheItemClickedLastIfAny) {
    fill({"A", "B", "C"});
    // No item has been clicked yet, so this press on empty space carries nothing.
    press(emptySpace());
    moveTo(centreOf(1));
    moveTo(centreOf(2));
    release(centreOf(2));
    EXPECT_EQ(items(), (QStringList{"A", "B", "C"})) << "nothing is carried before an item click";

    // After A is clicked and released, a later press on empty space carries A, and moving onto row
    // 2 swaps it with C.
    press(centreOf(0));
    release(centreOf(0));
    press(emptySpace());
    moveTo(centreOf(2));
    release(centreOf(2));
    EXPECT_EQ(items(), (QStringList{"C", "B", "A"}));

    // Moves without a button held never reorder.
    moveTo(centreOf(0));
    EXPECT_EQ(items(), (QStringList{"C", "B", "A"}));
}

TEST_F(InputListView, ListPointerIsTheDragIconAfterAnItemClickAndTheArrowAfterRelease) {
    // Checked first so that a different program folder fails as such, not as a cursor mismatch.
    ASSERT_EQ(ProgramFolder(), QString(TONALITH_BINARY_DIR));
    fill({"A", "B"});
    press(centreOf(0));
    // While an item is pressed the cursor is a bitmap with a non-null pixmap.
    EXPECT_EQ(list()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(list()->cursor().pixmap().isNull());
    release(centreOf(0));
    EXPECT_EQ(list()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(InputListView, CarryingScrollsByThePointersHeightOnTheScreen) {
    // Sixty rows, /data/book00.xlsx to /data/book59.xlsx, so the list can scroll both ways.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QString("/data/book%1.xlsx").arg(i, 2, 10, QChar('0'));
    struct Case {
        const char* name;
        bool fromBottom;
        int screenY;
        bool scrolls;
    };
    // With these values a move scrolls down when its screen y is 365 and not at 364, and scrolls
    // up at 304 but not at 305; y from 305 to 364 scrolls neither way.
    const Case cases[] = {
        {"low on the screen shows the next item", false, 365, true},
        {"the middle band does not scroll", false, 364, false},
        {"the middle band does not scroll", true, 305, false},
        {"high on the screen shows the item before", true, 304, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the top when going down, or from the bottom when going up, leaves room to
        // scroll in that direction.
        list()->clear();
        fill(many);
        QScrollBar* bar = list()->verticalScrollBar();
        bar->setValue(c.fromBottom ? bar->maximum() : 0);
        QApplication::processEvents();
        const int before = bar->value();
        // Carry an item onto the first row shown when going up, or onto the row above the last
        // (partly) shown one when going down; the neighbour beyond is then out of sight.
        const int edge =
            list()->indexOfTopLevelItem(list()->itemAt(QPoint(5, c.fromBottom ? 2 : viewport()->height() - 2)));
        // For example, going down with edge 12 carries row 11 from row 10; going up with edge 47
        // carries row 47 from row 48.
        const int row = c.fromBottom ? edge : edge - 1;
        const int from = c.fromBottom ? row + 1 : row - 1;
        // The carried row is selected before it is pressed.
        select(from);
        press(centreOf(from));
        moveTo(centreOf(row), c.screenY);
        release(centreOf(row));
        // Only whether the bar moved is compared; both values are printed on failure.
        EXPECT_EQ(bar->value() != before, c.scrolls) << bar->value() << " from " << before;
    }
}

// Each action runs twice, first with the default pointer and then with the busy one. While busy
// the list must stay exactly as it started.
TEST_F(InputListView, RemovalAndClearingDoNothingWhileBusy) {
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList left;
    };
    const QStringList start{"A", "B", "A"};
    const Case cases[] = {
        {"Delete", [this] { key(Qt::Key_Delete); }, {"A", "A"}},
        {"Shift+Delete", [this] { key(Qt::Key_Delete, Qt::ShiftModifier); }, {"A", "A"}},
        {"Ctrl+Alt+Delete", [this] { key(Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier); }, {"A", "A"}},
        {"double-click", [this] { mouse(QEvent::MouseButtonDblClick, centreOf(1)); }, {"A", "A"}},
        {"Clear List", [this] { form.PushButton2->click(); }, {}},
    };
    for (bool busy : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " while busy" : ""));
            list()->clear();
            fill(start);
            select(1);
            form.setMousePointer(busy ? MousePointer::Busy : MousePointer::Default);
            c.act();
            EXPECT_EQ(items(), busy ? start : c.left);
        }
    }
    // Leaves the form with its default pointer after the last busy case.
    form.setMousePointer(MousePointer::Default);
}

// Delete takes the selected workbook, or the one in focus when none is selected (the arrow keys
// move the focus without selecting); a list with neither keeps its items.
TEST_F(InputListView, RemovalLeavesOtherKeysAndEmptyOrUnfocusedListsAlone) {
    fill({"A", "B", "C"});
    select(0);
    // With Shift held, none of these keys removes anything.
    for (int code : {Qt::Key_Backspace, Qt::Key_A, Qt::Key_Insert, Qt::Key_Space})
        key(code, Qt::ShiftModifier);
    EXPECT_EQ(items(), (QStringList{"A", "B", "C"}));

    list()->clearSelection();
    // NoUpdate makes row 1 current without selecting it, so Delete has to fall back to the row in
    // focus.
    list()->setCurrentItem(list()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    key(Qt::Key_Delete);
    EXPECT_EQ(items(), (QStringList{"A", "C"}));

    list()->clearSelection();
    // With no selection and no current row, Delete has nothing to take.
    list()->setCurrentItem(nullptr);
    key(Qt::Key_Delete);
    EXPECT_EQ(items(), (QStringList{"A", "C"}));

    // Delete and a double-click on empty space do nothing to an empty list.
    list()->clear();
    key(Qt::Key_Delete);
    mouse(QEvent::MouseButtonDblClick, emptySpace());
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(InputListView, AddFilesAppendsTheDialogsAnswer) {
    const QString title = "Add File(s) - Use Ctrl & Shift to select multiple files";
    fill({"/data/first.xlsx"});
    dialogs.expectOpenFiles({"/data/one.xlsx"});
    // Each click takes the next queued answer. The second answer's repeated a.xls is added once,
    // and the cancelled last answer adds nothing.
    form.PushButton3->click();
    dialogs.expectOpenFiles({"/data/a.xls", "/data/b.xls", "/data/a.xls"});
    form.PushButton3->click();
    dialogs.expectOpenFiles({"/a.xls", "/b.xls"});
    form.PushButton3->click();
    dialogs.expectOpenFiles({});  // cancelled
    form.PushButton3->click();
    EXPECT_EQ(items(),
              (QStringList{"/data/first.xlsx", "/data/one.xlsx", "/data/a.xls", "/data/b.xls", "/a.xls", "/b.xls"}));
    // The first record is the first dialog the form opened.
    EXPECT_EQ(dialogs.records().first().title, title);
    // Excel's entry keeps its place; the one that shows every kind the program reads is preselected.
    EXPECT_EQ(dialogs.records().first().filters,
              (QStringList{"Excel Files (*.xl*)", "All Workbooks (*.xl* *.ods *.ots *.fods *.csv *.tsv *.txt *.xml)",
                           "All Files (*)"}));
    // Index 1 is the zero-based position of the All Workbooks entry in the filters above.
    EXPECT_EQ(dialogs.records().first().selectedFilter, 1);

    // Six hundred long names, which the assertion confirms are too long for one answer; the form
    // shows the message and adds none of them, so the count stays at 6.
    QStringList tooMany;
    for (int i = 0; i < 600; ++i)
        tooMany << QString("/data/a rather long workbook name from the quarterly reports %1.xlsx").arg(i);
    ASSERT_TRUE(OpenFilesAnswerTooLong(tooMany));
    dialogs.expectOpenFiles(tooMany).expectMessage(
        "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    form.PushButton3->click();
    EXPECT_EQ(items().size(), 6);
}

// A file that is listed already, by whatever path, is passed over without a word however it
// comes again: the file dialog, a drop of the file or of its folder, a folder scan. Once removed
// it can be added again, also after a reorder.
TEST_F(InputListView, AFileListedAlreadyIsPassedOver) {
    const QString root = testkit::MakeTempFolder();
    testkit::MakeTree(root, {"Books/a.xlsx", "Books/b.xlsx"});
    const QString a = root + "/Books/a.xlsx", b = root + "/Books/b.xlsx", link = root + "/link.xlsx";
    // link is a symbolic link to a, so it names the same file by another path.
    ASSERT_EQ(::symlink(NativePath(a).constData(), NativePath(link).constData()), 0);
    fill({a});

    // a, a by a path through "..", the link and b twice all name files listed or repeated; only
    // the first b is added.
    dialogs.expectOpenFiles({a, root + "/Books/../Books/a.xlsx", link, b, b});
    form.PushButton3->click();
    EXPECT_EQ(items(), (QStringList{a, b}));
    // Dropping the folder that holds a and b, the link and b adds nothing.
    form.addDroppedPaths({root + "/Books", link, b});
    EXPECT_EQ(items(), (QStringList{a, b}));
    dialogs.expectInput(QString("xl*")).expectChooseFolder(root);
    // The scan of root finds a and b again, and the link at root, all passed over.
    form.PushButton4->click();
    EXPECT_EQ(items(), (QStringList{a, b}));

    // The items' files move with their paths: after a swap, removing the item of a lets a in
    // again and b stays out, also through an adder that knew the list before the removal.
    ListViewItems list(this->list());
    list.Append(a);  // listed already: nothing changes
    // Swaps the paths of rows 0 and 1, so the list reads b, a, and the selected row 1 is now a.
    ListViewItems::SwapPaths(this->list()->topLevelItem(0), this->list()->topLevelItem(1));
    select(1);
    key(Qt::Key_Delete);
    EXPECT_EQ(items(), QStringList{b});
    // a's file is no longer listed, so its link is added; b is still listed and is passed over.
    list.Append(link);
    list.Append(b);
    EXPECT_EQ(items(), (QStringList{b, link}));
    // No duplicate in this test raised a message.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(InputListView, FileDialogStartsAtHomeThenWhereFilesWereLastAdded) {
    const QString data = testkit::MakeTempFolder(QStringLiteral("books"));
    dialogs.expectOpenFiles({data + "/a.xlsx", data + "/b.xlsx"});
    form.PushButton3->click();
    // Once files were added, the dialog starts in their folder; a cancel leaves that start as it
    // was.
    dialogs.expectOpenFiles({});  // cancelled: the start stays
    form.PushButton3->click();
    ASSERT_TRUE(QDir(data).removeRecursively());
    // The remembered folder no longer exists, so the dialog starts at home again.
    dialogs.expectOpenFiles({});  // the folder is gone: home again
    form.PushButton3->click();
    const auto records = dialogs.records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].startFolder, QDir::homePath());
    EXPECT_EQ(records[1].startFolder, data);
    EXPECT_EQ(records[2].startFolder, QDir::homePath());
}

TEST_F(InputListView, AddAllFilesInFolder) {
    const QString prompt =
        "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";
    const QString root = testkit::MakeTempFolder();
    testkit::MakeTree(root, {"Book1.xlsx", "~$Book1.xlsx", "~temp.xls", "notes.txt", "Sub/Two.XLS", "Sub/plan.ods"});

    // Cancelling or answering nothing ends before the browser.
    dialogs.expectInput(std::nullopt, prompt).expectInput(QString(""));
    form.PushButton4->click();
    form.PushButton4->click();
    EXPECT_EQ(GetSetting("Extension", "absent"), "absent");

    // Cancelling the browser keeps the pattern.
    dialogs.expectInput(QString("txt")).expectChooseFolder("");
    form.PushButton4->click();
    EXPECT_EQ(GetSetting("Extension"), "txt");
    EXPECT_EQ(GetSetting("LastFolder", "absent"), "absent");

    fill({"/data/first.xlsx"});
    // Matching ignores case and descends into Sub. Names starting with "~$" or "~" are left out,
    // as are notes.txt and plan.ods.
    dialogs.expectInput(QString("xl*")).expectChooseFolder(root);
    form.PushButton4->click();
    EXPECT_EQ(items(), (QStringList{"/data/first.xlsx", root + "/Book1.xlsx", root + "/Sub/Two.XLS"}));
    EXPECT_EQ(GetSetting("Extension"), "xl*");
    EXPECT_EQ(GetSetting("LastFolder"), root);
    // After the scan the pointer is back to the default.
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
}

// The answer to the prompt is an extension, or a pattern of whole names that is used as typed.
TEST_F(InputListView, AddAllFilesInFolderTakesAnExtensionOrAPattern) {
    const QString root = testkit::MakeTempFolder();
    testkit::MakeTree(root, {"Book1.xlsx", "Report1.xlsx", "Report2.xls", "data.csv", "notes.txt", "Sub/more.CSV"});
    struct Case {
        const char* answer;
        QStringList added;  // below the root, in any order
    } const cases[] = {
        {"csv", {"data.csv", "Sub/more.CSV"}},
        {"*.csv", {"data.csv", "Sub/more.CSV"}},
        {".csv", {"data.csv", "Sub/more.CSV"}},
        {"Report*.xlsx", {"Report1.xlsx"}},
        {"report?.xl*", {"Report1.xlsx", "Report2.xls"}},
        {"xl*", {"Book1.xlsx", "Report1.xlsx", "Report2.xls"}},
        {"*", {"Book1.xlsx", "Report1.xlsx", "Report2.xls", "data.csv", "notes.txt", "Sub/more.CSV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        list()->clear();
        dialogs.expectInput(QString(c.answer)).expectChooseFolder(root);
        form.PushButton4->click();
        // The scan order is not fixed, so both lists are sorted after the root prefix is stripped.
        QStringList added = items();
        added.replaceInStrings(root + "/", "");
        added.sort();
        QStringList expected = c.added;
        expected.sort();
        EXPECT_EQ(added, expected);
        EXPECT_EQ(GetSetting("Extension"), c.answer);  // stored as typed
    }
}

TEST_F(InputListView, DropAddsFilesAsDroppedAndTheWorkbooksBelowAFolder) {
    const QString root = testkit::MakeTempFolder();
    testkit::MakeTree(root, {"Inbox/report.pdf", "Inbox/~$lock.xlsx", "Inbox/.secret.xlsx", "Inbox/Old/sheet.ods",
                             "Inbox/sheet.mp3", "Inbox/photo.png", "Other/x.csv", "loose.xlsx"});
    // A link back to the folder itself, and a Latin-1 name ("café.csv") that is not UTF-8.
    ASSERT_EQ(::symlink(".", NativePath(root + "/Inbox/self").constData()), 0);
    const QByteArray latin1 = NativePath(root) + "/caf\xe9.csv";
    // The file is created through its raw byte name with the C library, not through a QString.
    ASSERT_TRUE(std::fclose(std::fopen(latin1.constData(), "wb")) == 0);
    // Sends the enter event and then the drop event; the drop counts only if both are accepted.
    auto drop = [&](QMimeData& data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &dropped);
        QApplication::processEvents();
        return enter.isAccepted() && dropped.isAccepted();
    };

    QMimeData text;
    text.setText("just some words");
    // A drop of plain text is refused and adds nothing.
    EXPECT_FALSE(drop(text));
    EXPECT_TRUE(items().isEmpty());

    QMimeData files;
    // A file manager sends the bytes of a name that is not UTF-8 percent-encoded.
    const QUrl latin1Url = QUrl::fromEncoded("file://" + latin1.toPercentEncoding("/"));
    files.setUrls({QUrl::fromLocalFile(root + "/loose.xlsx"), QUrl::fromLocalFile(root + "/gone.xls"),
                   QUrl::fromLocalFile(root + "/Inbox"), QUrl::fromLocalFile(root + "/Other"), latin1Url});
    EXPECT_TRUE(drop(files));
    const QStringList added = items();
    // Files are kept as dropped, even gone.xls, which does not exist. Inbox gives only
    // Old/sheet.ods, skipping the pdf, mp3 and png, the "~$" and dot names, and any second pass
    // through self.
    EXPECT_EQ(added.mid(0, 4), (QStringList{root + "/loose.xlsx", root + "/gone.xls", root + "/Inbox/Old/sheet.ods",
                                            root + "/Other/x.csv"}));
    ASSERT_EQ(added.size(), 5);
    // The stored path turns back into exactly the bytes the file was created with.
    EXPECT_EQ(NativePath(added[4]), latin1);
    ::unlink(latin1.constData());  // Qt's own removal of the test folder cannot name it
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
}

TEST_F(InputListView, SampleButtonAddsTheRecordedSamples) {
    const QString program = testkit::MakeTempFolder("program");
    testkit::MakeTree(program, {"Samples/Budget.xlsx", "Samples/Prices.xls"});
    // Points the program at the made folder so that RecordSampleFiles copies its Samples into the
    // user's samples folder.
    SetProgramFolderForTesting(program);
    const QString copies = UserSamplesFolder();
    RecordSampleFiles();
    fill({copies + "/Prices.xls"});
    // One message is answered No, whatever its text.
    dialogs.expectMessage(std::nullopt, MessageAnswer::No);
    form.PushButton5->click();
    // The program folder is reset right after the click so later tests do not use it.
    SetProgramFolderForTesting(QString());
    // Prices.xls is listed already and is passed over; Budget.xlsx is appended after it.
    EXPECT_EQ(items(), (QStringList{copies + "/Prices.xls", copies + "/Budget.xlsx"}));
    EXPECT_TRUE(QFile::exists(copies + "/Budget.xlsx"));
    QDir(copies).removeRecursively();
}
