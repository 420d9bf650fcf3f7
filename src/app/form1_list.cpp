// The input list: removing, clearing, reordering, adding files and folders, the sample files.
#include "form1.h"

#include "listviewitems.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/trap.h"
#include "common/wait.h"
#include "inputs/adding.h"
#include "inputs/filelisting.h"
#include "inputs/samplefiles.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace tonalith {
namespace {

// A failure while adding dropped items is reported like any other handler's, under the name of
// the list's drop event.
constexpr char DropLiteral[] = "in Tonalith2021/08/31.Form1.ListView1_OLEDragDrop ";

// The list's screen thresholds for scrolling while an item is carried, in pixels from the top
// edge of the screen.
constexpr int ScrollUpBelow = 305;
constexpr int ScrollDownFrom = 365;

// The folder the files of the last "Add Excel Files" came from.
const QString LastFileFolderKey = QStringLiteral("LastFileFolder");

// The folder of a file, without its trailing "/" ("/" stays for the root).
QString FolderWithoutSlash(const QString& file) {
    QString folder = FolderOf(file);
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The last folder files were added from while it still exists, else the home folder.
QString FileDialogStartFolder() {
    const QString last = GetSetting(LastFileFolderKey);
    return !last.isEmpty() && IsFolder(last) ? last : QDir::homePath();
}

// Hands the list's key, mouse and drop events to the window's handlers.
class ListEvents final : public QObject {
public:
    explicit ListEvents(Form1* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Delete)
                return false;  // every other key belongs to the control
            // The arrow keys move the focus without selecting: Delete takes the workbook in focus.
            auto* list = qobject_cast<QTreeWidget*>(watched);
            if (list && list->selectedItems().isEmpty() && list->currentItem())
                list->currentItem()->setSelected(true);
            m_form->removeSelectedWorkbook();
            return true;
        }
        case QEvent::MouseButtonDblClick:
            m_form->removeSelectedWorkbook();
            return true;  // the clicked item may be gone: the control must not act on it
        case QEvent::MouseButtonPress:
            m_form->armReorder();
            return false;  // the control selects the item and reports the item click
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            return m_form->carryItemOver(move->position().toPoint(), qRound(move->globalPosition().y()));
        }
        case QEvent::MouseButtonRelease: m_form->endReorder(); return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (m_form->acceptsDrop(drag->mimeData())) {
                drag->acceptProposedAction();
            } else {
                drag->setDropAction(Qt::IgnoreAction);
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!m_form->acceptsDrop(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // The drag source waits for the drop to end; a folder scan must not keep it waiting,
            // so the paths are taken now and added once the drop is over.
            auto data = std::make_shared<QMimeData>();
            data->setUrls(drop->mimeData()->urls());
            QMetaObject::invokeMethod(
                m_form, [form = m_form, data] { form->addDroppedFiles(data.get()); }, Qt::QueuedConnection);
            return true;
        }
        default: return false;
        }
    }

private:
    Form1* m_form;
};

// The local paths of a dropped file list, in its order.
QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        // The path's own bytes: a name that is not UTF-8 arrives percent-encoded byte by byte,
        // and decoding it as text would lose those bytes.
        QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!url.host().isEmpty())
            native.prepend("//" + url.host().toUtf8());  // as toLocalFile() gives a share's path
        paths.append(PathFromNative(native));
    }
    return paths;
}

}  // namespace

void Form1::connectListHandlers() {
    // Double-clicking removes an item, so it must not open an editor on it.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->viewport()->setAcceptDrops(true);
    auto* events = new ListEvents(this);
    ListView1->installEventFilter(events);
    ListView1->viewport()->installEventFilter(events);
    connect(ListView1, &QTreeWidget::itemPressed, this, [this] { pickCarriedItem(); });
    // A workbook added during a run joins its end; queued, so that the new row has its path.
    connect(ListView1->model(), &QAbstractItemModel::rowsInserted, this, &Form1::handAddedWorkbooksToRun,
            Qt::QueuedConnection);
}

// The Delete key with any modifier, or a double-click wherever it lands.
void Form1::removeSelectedWorkbook() {
    if (isBusy() || IsSaving || ListView1->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (!selected.isEmpty())
        delete ListView1->takeTopLevelItem(ListView1->indexOfTopLevelItem(selected.first()));
}

void Form1::clearList() {
    // The Clear List button's statements, by the numbers its error report shows.
    enum class ClearListLine { Clear = 100 };
    Trap trap(Literal::PushButton2_Click);
    trap.at(ClearListLine::Clear, [&] {
        if (!isBusy() && !IsSaving)
            ListView1->clear();
    });
}

// The reorder gesture: an item click picks the carried item, a press arms the gesture, each
// move over another path swaps the two, a release ends it (the carried item stays).
void Form1::pickCarriedItem() {
    const QPixmap icon(ProgramFolder() + QStringLiteral("/drag.ico"));
    ListView1->setCursor(icon.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(icon, 0, 0));
    ListView1->setDragEnabled(false);
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    m_carriedItem = selected.isEmpty() ? QPersistentModelIndex()
                                       : QPersistentModelIndex(ListView1->indexFromItem(selected.first()));
}

void Form1::armReorder() { m_listPressed = true; }

bool Form1::carryItemOver(const QPoint& position, int screenY) {
    PointerHand(false);
    if (!m_listPressed)
        return false;
    if (IsSaving)
        return true;  // the gesture goes on, but the list keeps the run's order
    QTreeWidgetItem* hovered = ListView1->itemAt(position);
    QTreeWidgetItem* carried = m_carriedItem.isValid() ? ListView1->topLevelItem(m_carriedItem.row()) : nullptr;
    if (carried && hovered && carried->text(0) != hovered->text(0)) {
        ListViewItems::SwapPaths(carried, hovered);
        ListView1->setCurrentItem(hovered);
        m_carriedItem = QPersistentModelIndex(ListView1->indexFromItem(hovered));
        const int row = ListView1->indexOfTopLevelItem(hovered);
        if (screenY < ScrollUpBelow) {
            if (row >= 1)
                ListView1->scrollToItem(ListView1->topLevelItem(row - 1));
        } else if (screenY >= ScrollDownFrom) {
            if (QTreeWidgetItem* next = ListView1->topLevelItem(row + 1))
                ListView1->scrollToItem(next);
        }
    }
    return true;
}

void Form1::endReorder() {
    m_listPressed = false;
    ListView1->setCursor(Qt::ArrowCursor);
}

// "Add Excel Files": the open-files dialog, many files at once.
void Form1::addFiles() {
    // The Add Excel Files button's statements, by the numbers its error report shows.
    enum class AddFilesLine { Ask = 108, Paths = 112, AppendOne = 118, AppendMany = 132, RememberFolder = 136 };
    Trap trap(Literal::PushButton3_Click);
    QStringList files;
    bool tooMany = false;
    trap.at(AddFilesLine::Ask, [&] {
        files = dialogs().openFiles(QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"),
                                    OpenFilesFilters, OpenFilesPreselected, true, FileDialogStartFolder());
        tooMany = OpenFilesAnswerTooLong(files);
    });
    if (tooMany) {
        tell(QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
        return;
    }
    if (files.isEmpty())  // cancelled
        return;
    ListViewItems list(ListView1);
    QStringList paths;
    trap.at(AddFilesLine::Paths, [&] { paths = OpenFilesPaths(files); });
    const AddFilesLine line = files.size() == 1 ? AddFilesLine::AppendOne : AddFilesLine::AppendMany;
    for (const QString& path : paths)
        trap.at(line, [&] { list.Append(path); });
    // The next dialog starts where these files were found.
    if (!paths.isEmpty())
        trap.at(AddFilesLine::RememberFolder,
                [&] { SaveSetting(LastFileFolderKey, FolderWithoutSlash(paths.first())); });
}

// "Add All Excel Files In Folder": a file-name pattern, a folder, and every matching file in
// and below it.
void Form1::addFilesInFolder() {
    // The Add All Excel Files In Folder button's statements, in the order they run, by the numbers
    // its error report shows.
    enum class FolderFilesLine {
        AskPattern = 100,
        StorePattern = 104,
        AskFolder = 106,
        StoreFolder = 334,
        ShowBusy = 110,
        Scan = 114,
        Append = 128,
        ShowIdle = 132,
    };
    Trap trap(Literal::PushButton4_Click);
    QString answer;
    trap.at(FolderFilesLine::AskPattern, [&] {
        answer = dialogs()
                     .input(QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                           "files, doc for all doc files, etc.)"),
                            ApplicationTitle(), GetSetting(QStringLiteral("Extension"), QStringLiteral("xl*")))
                     .value_or(QString());
        if (!answer.isEmpty())
            SaveSetting(QStringLiteral("Extension"), answer);
    });
    if (answer.isEmpty())
        return;
    trap.at(FolderFilesLine::StorePattern, [&] { SaveSetting(QStringLiteral("Extension"), answer); });
    QString folder;
    trap.at(FolderFilesLine::AskFolder, [&] {
        folder = BrowseForFolder(QStringLiteral("Please select folder:"), GetSetting(QStringLiteral("LastFolder")));
    });
    if (folder.isEmpty())
        return;
    trap.at(FolderFilesLine::StoreFolder, [&] { SaveSetting(QStringLiteral("LastFolder"), folder); });
    trap.at(FolderFilesLine::ShowBusy, [&] { setMousePointer(MousePointer::Busy); });
    QStringList paths;
    const QString pattern = FolderScanPattern(answer);
    trap.at(FolderFilesLine::Scan,
            [&] { paths = RunAndWaitFor<QStringList>([&] { return FolderScanPaths(folder, pattern); }); });
    trap.at(FolderFilesLine::Append, [&] { ListViewItems(ListView1).AppendAll(paths); });
    trap.at(FolderFilesLine::ShowIdle, [&] { setMousePointer(MousePointer::Default); });
}

// Files and folders dropped from the desktop: a file as dropped, a folder as the workbooks in
// and below it.
// The spoken test keeps the list as it is; a run takes what is added at its end.
bool Form1::acceptsDrop(const QMimeData* mime) { return !m_speakingTest && !DroppedPaths(mime).isEmpty(); }

void Form1::addDroppedFiles(const QMimeData* mime) { addDroppedPaths(DroppedPaths(mime)); }

void Form1::addDroppedPaths(const QStringList& dropped) {
    // The drop's statements, by the numbers its error report shows.
    enum class DropLine { ScanFolder = 212, AppendFolder = 213, AppendFile = 220 };
    if (m_speakingTest)
        return;
    Trap trap(DropLiteral);
    ListViewItems list(ListView1);
    for (const QString& path : dropped) {
        if (IsFolder(path)) {
            QStringList paths;
            trap.at(DropLine::ScanFolder,
                    [&] { paths = RunAndWaitFor<QStringList>([&] { return FolderWorkbookPaths(path); }); });
            trap.at(DropLine::AppendFolder, [&] { list.AppendAll(paths); });
        } else {
            trap.at(DropLine::AppendFile, [&] { list.Append(path); });
        }
    }
}

// "Load Sample/Example Files".
void Form1::addSampleFiles() {
    // The sample button's statements, by the numbers its error report shows.
    enum class SamplesLine { Add = 100 };
    Trap trap(Literal::PushButton5_Click);
    trap.at(SamplesLine::Add, [&] {
        ListViewItems list(ListView1);
        LoadSampleFiles(list);
    });
}

}  // namespace tonalith
