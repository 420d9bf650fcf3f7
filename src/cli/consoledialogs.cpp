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

QString MessageLine(const QString& text, const QString& title, bool withPlace) {
    if (title == QLatin1String(ErrorReportTitle)) {
        // description "\r\n" literal "at line " N "\r\r" the support line
        QString report = text;
        if (const qsizetype support = report.lastIndexOf(QStringLiteral("\r\r")); support >= 0)
            report.truncate(support);
        const qsizetype where = report.lastIndexOf(QStringLiteral("\r\n"));
        if (where >= 0) {
            QString description = OneLine(report.left(where));
            if (description.isEmpty())
                description = QStringLiteral("Unexpected failure");
            if (!withPlace)
                return description;
            return description + QStringLiteral(" (") + OneLine(report.mid(where + 2)) + QLatin1Char(')');
        }
    }
    return OneLine(text);
}

ConsoleDialogs::ConsoleDialogs(Console& console, std::function<void()> beforeMessage, bool verbose)
    : m_console(console), m_beforeMessage(std::move(beforeMessage)), m_verbose(verbose) {}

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
    if (buttons == MessageButtons::YesNo) {
        say(MessageLine(text, title, m_verbose) + QStringLiteral(" (answered No)"));
        return MessageAnswer::No;
    }
    say(MessageLine(text, title, m_verbose));
    return MessageAnswer::Ok;
}

std::optional<QString> ConsoleDialogs::input(const QString& prompt, const QString& title, const QString&) {
    if (m_beforeMessage)
        m_beforeMessage();
    say(MessageLine(prompt, title, m_verbose) + QStringLiteral(" (cancelled: nothing is typed in here)"));
    return std::nullopt;
}

QStringList ConsoleDialogs::openFiles(const QString&, const QStringList&, int, bool, const QString&) { return {}; }

QString ConsoleDialogs::chooseFolder(const QString&, const QString&) { return {}; }

bool ConsoleDialogs::openUrl(const QString&) { return false; }

}  // namespace tonalith::cli
