#pragma once
// The one shape of every failure a workbook reader reports: the file, then why it cannot be
// read, in words a user can act on.

#include "common/failure.h"

#include <QString>

namespace tonalith {

inline Failure WorkbookFailure(const QString& path, const QString& reason, int number = FailureNumber::TypeMismatch) {
    return Failure(QStringLiteral("%1 cannot be read: %2").arg(path, reason), number);
}

inline Failure DamagedWorkbook(const QString& path, const QString& detail) {
    return WorkbookFailure(path, QStringLiteral("the file is damaged (%1).").arg(detail));
}

}  // namespace tonalith
