#include "cli/consoledialogs.h"

#include "common/trap.h"

namespace tonalith::cli {

void WorkbookContext::addProblem(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_problems << text;
}

QStringList WorkbookContext::problems() const {
    std::lock_guard lock(m_mutex);
    return m_problems;
}

void WorkbookContext::setClosing(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_closing = text;
}

QString WorkbookContext::closing() const {
    std::lock_guard lock(m_mutex);
    return m_closing;
}

QString MessageLine(const QString& text, const QString& title) {
    if (title == QLatin1String(ErrorReportTitle)) {
        // description "\r\n" literal "at line " N "\r\r" the support line
        QString report = text;
        if (const qsizetype support = report.lastIndexOf(QStringLiteral("\r\r")); support >= 0)
            report.truncate(support);
        const qsizetype where = report.lastIndexOf(QStringLiteral("\r\n"));
        if (where >= 0) {
            const QString description = OneLine(report.left(where));
            const QString place = OneLine(report.mid(where + 2));
            return (description.isEmpty() ? QStringLiteral("Unexpected failure") : description) + QStringLiteral(" (") +
                   place + QLatin1Char(')');
        }
    }
    return OneLine(text);
}

ConsoleDialogs::ConsoleDialogs(Console& console, std::function<void()> beforeMessage)
    : m_console(console), m_beforeMessage(std::move(beforeMessage)) {}

void ConsoleDialogs::say(const QString& text) {
    const auto context = std::dynamic_pointer_cast<WorkbookContext>(CurrentWorkContext());
    if (!context) {
        m_console.line(text);
        return;
    }
    context->addProblem(text);  // said once the workbook is done, with its outcome
}

MessageAnswer ConsoleDialogs::message(const QString& text, const QString& title, MessageButtons buttons, MessageIcon) {
    if (m_beforeMessage)
        m_beforeMessage();
    const auto context = std::dynamic_pointer_cast<WorkbookContext>(CurrentWorkContext());
    if (context && text.startsWith(QLatin1String("Done."))) {
        context->setClosing(text);  // the run's end: the tool says what became of the workbook
        return MessageAnswer::Ok;
    }
    if (buttons == MessageButtons::YesNo) {
        say(MessageLine(text, title) + QStringLiteral(" (answered No)"));
        return MessageAnswer::No;
    }
    say(MessageLine(text, title));
    return MessageAnswer::Ok;
}

std::optional<QString> ConsoleDialogs::input(const QString& prompt, const QString& title, const QString&) {
    if (m_beforeMessage)
        m_beforeMessage();
    say(MessageLine(prompt, title) + QStringLiteral(" (cancelled: nothing is typed in here)"));
    return std::nullopt;
}

QStringList ConsoleDialogs::openFiles(const QString&, const QStringList&, bool) { return {}; }

QString ConsoleDialogs::chooseFolder(const QString&, const QString&) { return {}; }

bool ConsoleDialogs::openUrl(const QString&) { return false; }

}  // namespace tonalith::cli
