#pragma once
// The Dialogs of the command-line tool: every message becomes a line on standard error, and
// nothing ever waits for an answer. A message about a workbook being converted is kept for the
// line that tells what became of it. A question is answered
// No, an input box is cancelled, file and folder choosers choose nothing.

#include "cli/console.h"
#include "common/dialogs.h"
#include "common/workcontext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace tonalith::cli {

// The workbook a thread is converting; messages raised on its behalf (also on the workers its
// stages start) are said of it and kept for its summary.
class WorkbookContext final : public WorkContext {
public:
    explicit WorkbookContext(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    void addProblem(const QString& text);
    // The messages told about the workbook, in order.
    QStringList problems() const;

private:
    const QString m_path;
    mutable std::mutex m_mutex;
    QStringList m_problems;
};

class ConsoleDialogs final : public Dialogs {
public:
    // beforeMessage runs first on every call (the tool holds threads there while it stops).
    // verbose keeps where in the program an error report was raised.
    explicit ConsoleDialogs(Console& console, std::function<void()> beforeMessage = {}, bool verbose = false);

    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    QStringList openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool multiple,
                          const QString& startFolder) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool openUrl(const QString& folderOrAddress) override;

private:
    void say(const QString& text);

    Console& m_console;
    std::function<void()> m_beforeMessage;
    const bool m_verbose;
};

// A message as one line: the error report's description, with where it happened when withPlace
// is set, without the request to mail a screenshot; any other message with its line breaks made
// spaces.
QString MessageLine(const QString& text, const QString& title, bool withPlace = true);

}  // namespace tonalith::cli
