// The Start button: the conversion run over the list, and what the window says at its end.
#include "form1.h"
#include "form1runhost.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "conversion/conversionrun.h"
#include "conversion/runreport.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace tonalith {

void Form1::startConversion() {
    if (m_runControl) {  // the button reads "Stop Converting" meanwhile
        stopConversion();
        return;
    }
    Form1RunHost host(*this);
    RunConversion(host);
}

void Form1::stopConversion() {
    if (!m_runControl || m_runControl->stopRequested())
        return;
    m_runControl->requestStop();
    // The speech and encoding at work end at once; the reading of a workbook is let finish.
    PushButton1->setText(QStringLiteral("Stopping..."));
    PushButton1->setEnabled(false);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_runControl) {
        stopConversion();
        return;
    }
    // Enter presses the button in focus, as Space does (a button outside a dialog ignores it).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (m_runControl) {
        // The window stays until the run has stopped, so that nothing is left half-made.
        event->ignore();
        if (m_closeWhenRunEnds ||
            !askYesNo(QStringLiteral("A conversion is running. Stop it and close the window?\r\n\r\n"
                                     "The MP3 files made so far are kept.")))
            return;
        m_closeWhenRunEnds = true;
        stopConversion();
        return;
    }
    // Otherwise closing ends the program at once.
    event->accept();
    EndProgramNow(0);
}

namespace {

// Up to this many MP3s are named one by one in the closing box; more are counted.
constexpr qsizetype MadeNamedAtMost = 5;

// The folder without its trailing "/" (but for the root).
QString FolderWithoutSlash(const QString& path) {
    QString folder = FolderOf(path);
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

}  // namespace

QString MadeMp3sText(const RunReport& report) {
    QStringList made;
    for (const WorkbookReport& book : report.workbooks)
        if (book.made())
            made << book.mp3Path;
    if (made.isEmpty())
        return {};
    const QString folder = FolderWithoutSlash(made.front());
    const bool oneFolder =
        std::all_of(made.begin(), made.end(), [&](const QString& path) { return FolderWithoutSlash(path) == folder; });
    if (made.size() > MadeNamedAtMost)
        return oneFolder ? QStringLiteral("%1 MP3 files were saved in %2").arg(made.size()).arg(folder)
                         : QStringLiteral("%1 MP3 files were saved beside their workbooks.").arg(made.size());
    if (!oneFolder)
        return QStringLiteral("Saved:\r\n") + made.join(QStringLiteral("\r\n"));
    QStringList names;
    for (const QString& path : made)
        names << FileNameOf(path);
    return QStringLiteral("Saved in %1:\r\n").arg(folder) + names.join(QStringLiteral("\r\n"));
}

QString ClosingText(const RunReport& report) {
    QString text = DoneMessage(report);
    const QString made = MadeMp3sText(report);
    if (!made.isEmpty()) {
        const qsizetype done = QStringLiteral("Done.").size();
        text.insert(done, QStringLiteral("\r\n\r\n") + made);
    }
    return text;
}

void Form1::ShowRunReport(const RunReport& report) {
    if (dialogs().messageWithAction(ClosingText(report), ApplicationTitle(), QStringLiteral("Open Folder")))
        OpenOrTell(ResultsFolder(report));
}

}  // namespace tonalith
