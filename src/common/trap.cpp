#include "trap.h"

#include "appinfo.h"
#include "dialogs.h"

#include <new>

namespace tonalith {

QString ErrorReportText(const QString& description, const char* literal, int line) {
    return description + QStringLiteral("\r\n") + QString::fromUtf8(literal) + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + SupportEmail;
}

void ShowErrorReport(const QString& description, const char* literal, int line) {
    dialogs().message(ErrorReportText(description, literal, line), QString::fromLatin1(ErrorReportTitle),
                      MessageButtons::Ok, MessageIcon::Exclamation);
}

QString CurrentFailureDescription() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected failure");
    }
}

void Trap::handle(const QString& description) {
    m_failed = true;
    if (m_mode == Mode::Report)
        ShowErrorReport(description, m_literal, m_line);
}

}  // namespace tonalith
