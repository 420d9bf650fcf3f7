#pragma once
// The one shape of every failure a workbook reader reports: the file, then why it cannot be
// read, in words a user can act on.

#include "common/failure.h"
#include "spreadsheet/workbooklimits.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace tonalith {

inline Failure WorkbookFailure(const QString& path, const QString& reason, int number = FailureNumber::TypeMismatch) {
    // The reason alone, for a report that names the file on its own line; a one-sentence reason
    // without its full stop.
    QString bare = reason;
    if (bare.endsWith(QLatin1Char('.')) && !bare.contains(QStringLiteral(". ")))
        bare.chop(1);
    return Failure(QStringLiteral("%1 cannot be read: %2").arg(path, reason), number, bare);
}

inline Failure DamagedWorkbook(const QString& path, const QString& detail) {
    return WorkbookFailure(path, QStringLiteral("the file is damaged (%1).").arg(detail));
}

// A sheet holds no more rows and columns than Excel's (fewer in the older formats). Text past
// them would be left out, so every reader refuses such a workbook with one of these reasons
// rather than read it in part; empty cells past them are nothing lost and are passed over.
inline Failure TextPastLastRow(const QString& path, uint32_t rows = limits::MaxRows) {
    return WorkbookFailure(path, QStringLiteral("it has text past row %1, the last row a sheet can hold.")
                                     .arg(QLocale(QLocale::English).toString(rows)));
}

inline Failure TextPastLastColumn(const QString& path, uint32_t columns = limits::MaxColumns) {
    return WorkbookFailure(path, QStringLiteral("it has text past column %1, the last column a sheet can hold.")
                                     .arg(QLocale(QLocale::English).toString(columns)));
}

// A string cell whose index is past the workbook's shared strings, or that has no table of them
// at all: damage, reported by every reader in these words (they complete "the file is damaged (")
// rather than shown as a blank cell.
inline constexpr char MissingSharedString[] = "a cell refers to a shared string that is not there";

// A workbook of more sheets than limits::MaxSheets, refused in these words by every reader.
inline Failure TooManySheets(const QString& path) {
    return WorkbookFailure(
        path, QStringLiteral("it holds more than %1 sheets, more than this program can read.").arg(limits::MaxSheets));
}

}  // namespace tonalith
