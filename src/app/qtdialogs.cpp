/*
 * Shows the program's dialogs with Qt. Each dialog runs on the main thread through RunOnMainThread
 * and is parented to m_parent. The answer is written into a local that is returned once that call
 * is back. Message text written with "\r\n" or "\r" line ends is shown with "\n". OpenWithDesktop
 * hands folders and addresses to xdg-open and judges success by its exit.
 */
#include "qtdialogs.h"

#include "common/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace tonalith {

QString DisplayText(const QString& text) {
    QString result = text;
    // Pairs go first, so "a\r\nb" becomes "a\nb" and not "a\n\nb". A lone "\r", as in
    // "Done.\r\rList", becomes "\n".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

MessageAnswer QtDialogs::message(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) {
    MessageAnswer answer = MessageAnswer::Ok;
    RunOnMainThread([&] {
        QMessageBox box(
            icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, title, DisplayText(text),
            buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
        const int result = box.exec();
        // Only a Yes/No box maps its result; an Ok box always answers Ok.
        if (buttons == MessageButtons::YesNo)
            answer = result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    });
    return answer;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title, const QString& defaultAnswer) {
    std::optional<QString> answer;
    RunOnMainThread([&] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(m_parent, title, DisplayText(prompt), QLineEdit::Normal, defaultAnswer, &ok);
        // A cancelled dialog gives no value. An accepted empty text is an empty string, told apart
        // from cancel.
        if (ok)
            answer = text;
    });
    return answer;
}

bool QtDialogs::messageWithAction(const QString& text, const QString& title, const QString& action) {
    bool chosen = false;
    RunOnMainThread([&] {
        QMessageBox box(QMessageBox::NoIcon, title, DisplayText(text), QMessageBox::Ok, m_parent);
        QPushButton* actionButton = box.addButton(action, QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        // True only when the action button closed the box; Ok is the default, so Enter dismisses
        // it without the action.
        chosen = box.clickedButton() == actionButton;
    });
    return chosen;
}

QStringList QtDialogs::openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool multiple,
                                 const QString& startFolder) {
    QStringList files;
    RunOnMainThread([&] {
        const QString filter = filters.join(QStringLiteral(";;"));
        // Without a folder of its own the dialog would start wherever the program was started.
        const QString start = startFolder.isEmpty() ? QDir::homePath() : startFolder;
        // An index outside the filters gives an empty preselected filter.
        QString selected = filters.value(selectedFilter);
        if (multiple) {
            files = QFileDialog::getOpenFileNames(m_parent, title, start, filter, &selected);
        } else {
            const QString file = QFileDialog::getOpenFileName(m_parent, title, start, filter, &selected);
            // A cancelled single choice leaves the list empty, as a cancelled multiple choice
            // does.
            if (!file.isEmpty())
                files << file;
        }
    });
    return files;
}

QString QtDialogs::chooseFolder(const QString& prompt, const QString& startFolder) {
    QString folder;
    RunOnMainThread(
        [&] { folder = QFileDialog::getExistingDirectory(m_parent, prompt, startFolder, QFileDialog::ShowDirsOnly); });
    // Trailing slashes go, but the root stays "/". For example, "/home/a/" becomes "/home/a".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool QtDialogs::openUrl(const QString& folderOrAddress) {
    bool ok = false;
    RunOnMainThread([&] {
        // A path starting with "/" becomes a file URL; anything else is taken as an address.
        const QUrl url =
            folderOrAddress.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(folderOrAddress) : QUrl(folderOrAddress);
        ok = OpenWithDesktop(url);
    });
    return ok;
}

bool OpenWithDesktop(const QUrl& url) {
    // xdg-open starts whatever opens the folder or address and says with its exit status whether
    // it found anything (QDesktopServices only says whether xdg-open itself started). An opener
    // that is still busy after a while has found something: it is left to run.
    constexpr int AnswerWithinMs = 5000;
    // Parented to the application, so it outlives this call when left running. It deletes itself
    // when it finishes or fails to start.
    auto* opener = new QProcess(QCoreApplication::instance());
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    if (!opener->waitForStarted())
        return false;
    // Still running after five seconds counts as found, and the process is left to run.
    if (!opener->waitForFinished(AnswerWithinMs))
        return true;
    // Finished in time: success only with a normal exit and code 0.
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

}  // namespace tonalith
