#pragma once
// The core of the ways of adding files: what a folder scan or a dropped folder adds, and how
// the answer of the open-files dialog becomes list paths.

#include "inputs/folderwalk.h"

#include <QString>
#include <QStringList>

namespace tonalith {

// The paths a folder scan adds, in order: the folder's own matching files, then those of every
// folder below it, level by level (GetSubDirectories2016). Names starting with "~" (office lock
// and temporary files), files that are exactly hidden plus archive and .xml files that hold no
// workbook (MayBeWorkbookFile) are left out. pattern is
// a ListFiles pattern ("*." plus the user's answer). Each folder is listed once however many
// links lead to it; each folder's files come in natural name order (f1, f2, f10). When stop
// says so the scan ends at once and gives what it has found so far.
// Touches no widget: run it off the window's thread.
QStringList FolderScanPaths(const QString& folder, const QString& pattern, const ScanStop& stop = {});

// The workbooks a dropped folder or a folder on the command line stands for: the scan of every
// name, less the files that are no workbook by their kind (IsWorkbookName): no MP3s, pictures
// or notes.
QStringList FolderWorkbookPaths(const QString& folder, const ScanStop& stop = {});

// The open-files dialog's filters: Excel's own first, as the button is named for Excel, then every
// kind the spreadsheet engine reads, then every file.
inline const QStringList OpenFilesFilters = {
    QStringLiteral("Excel Files (*.xl*)"),
    QStringLiteral("All Workbooks (*.xl* *.ods *.ots *.fods *.csv *.tsv *.txt *.xml)"),
    QStringLiteral("All Files (*)"),
};
// "All Workbooks" is preselected, so a new user sees the .ods and .csv files the program reads.
inline constexpr int OpenFilesPreselected = 1;

// The folder scan's file-name pattern for the answer to its prompt. An answer that is already a
// pattern of whole names (it holds a dot and a "*" or "?": "*.csv", "Report*.xlsx") is used as it
// is; any other answer is an extension ("csv" gives "*.csv", "xl*" gives "*.xl*", "*" gives "*.*",
// "xls.bak" gives "*.xls.bak", "2021.xlsx" gives "*.2021.xlsx"). A leading dot is the extension's
// own (".csv" gives "*.csv").
QString FolderScanPattern(const QString& answer);

// The size of the file-name buffer of the open-files dialog, in characters.
inline constexpr int OpenFilesBufferSize = 30000;

// True when the dialog's answer would not fit its buffer: one path and its terminator, or with
// several files the folder, each name and their terminators, and the closing one.
bool OpenFilesAnswerTooLong(const QStringList& files);

// The list paths for the files chosen in the dialog: one file as the dialog gave it; with
// several, each formed from its folder and name with doubled "/" cleaned.
QStringList OpenFilesPaths(const QStringList& files);

}  // namespace tonalith
