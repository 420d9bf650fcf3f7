#pragma once
// A failure of one operation, carrying a number and a description the user can read.
// Statements run under a Trap turn any failure into the error report and carry on.

#include <QString>
#include <stdexcept>
#include <utility>

namespace tonalith {

class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description, int number = 5, QString reason = {})
        : std::runtime_error(description.toStdString()),
          m_description(description),
          m_number(number),
          m_reason(std::move(reason)) {}
    const QString& description() const { return m_description; }
    int number() const { return m_number; }
    // The description without the subject a report that names it already would repeat:
    // "it is password-protected" for "Book.xlsx cannot be read: it is password-protected.".
    const QString& reason() const { return m_reason.isEmpty() ? m_description : m_reason; }

private:
    QString m_description;
    int m_number;
    QString m_reason;
};

// Thrown where work finds that it was called off (taskgroup.h): not a failure of the statement
// at work, so traps let it through and nothing reports it.
class Stopped : public Failure {
public:
    Stopped() : Failure(QStringLiteral("The work was stopped.")) {}
};

// Numbers used where callers tell failures apart.
namespace FailureNumber {
inline constexpr int TypeMismatch = 13;
inline constexpr int Overflow = 6;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int ClassNotRegistered = 429;
}  // namespace FailureNumber

}  // namespace tonalith
