#include "adding.h"

#include "inputs/filelisting.h"
#include "inputs/folderwalk.h"
#include "inputs/workbookkinds.h"

#include "common/failure.h"
#include "common/paths.h"

namespace tonalith {
namespace {

// The folder part of a chosen file as the dialog reports it: no trailing "/" except for "/".
QString DialogFolderOf(const QString& path) {
    QString folder = FolderOf(path);
    if (folder.size() > 1)
        folder.chop(1);
    return folder;
}

}  // namespace

QStringList FolderScanPaths(const QString& folder, const QString& pattern, const ScanStop& stop) {
    QStringList folders{folder + QLatin1Char('/')};  // 112
    GetSubDirectories2016(folders, true, stop);      // 114
    QStringList paths;
    for (QString each : folders) {  // 116
        if (stop && stop())
            break;
        each.chop(1);                                           // 118
        for (const QString& name : ListFiles(each, pattern)) {  // 120, 122
            if (name.startsWith(QLatin1Char('~')))              // 124
                continue;
            const QString path = each + QLatin1Char('/') + name;  // 126
            // 128: ListFiles has just found the file openable. Only a hidden (dot) name can
            // have the attributes hidden plus archive, so only such a name costs a look at the
            // file; on a tree of thousands of files this keeps the scan to one listing per folder.
            if (name.startsWith(QLatin1Char('.'))) {
                try {
                    if (AttributesOf(path) == (Attribute::Hidden | Attribute::Archive))
                        continue;
                } catch (const Failure&) {
                    continue;  // gone since it was listed
                }
            }
            if (!MayBeWorkbookFile(path))
                continue;
            paths.append(CleanPath(path));
        }
    }
    return paths;
}

QString FolderScanPattern(const QString& answer) {
    if (answer.startsWith(QLatin1Char('.')))
        return QLatin1Char('*') + answer;
    // A dot alone does not make a whole name: "xls.bak" and "2021.xlsx" are extensions too.
    const bool wildcard = answer.contains(QLatin1Char('*')) || answer.contains(QLatin1Char('?'));
    if (wildcard && answer.contains(QLatin1Char('.')))
        return answer;
    return QStringLiteral("*.") + answer;
}

QStringList FolderWorkbookPaths(const QString& folder, const ScanStop& stop) {
    QStringList paths = FolderScanPaths(folder, QStringLiteral("*.*"), stop);
    paths.removeIf([](const QString& path) { return !IsWorkbookName(FileNameOf(path)); });
    return paths;
}

bool OpenFilesAnswerTooLong(const QStringList& files) {
    if (files.isEmpty())
        return false;
    qsizetype length = 0;
    if (files.size() == 1) {
        length = files.first().size() + 1;
    } else {
        length = DialogFolderOf(files.first()).size() + 1;
        for (const QString& file : files)
            length += FileNameOf(file).size() + 1;
        length += 1;
    }
    return length > OpenFilesBufferSize;
}

QStringList OpenFilesPaths(const QStringList& files) {
    if (files.size() == 1)
        return files;  // 114 to 118: one file, unchanged
    QStringList paths;
    for (const QString& file : files)  // 126 to 134
        paths.append(CleanPath(DialogFolderOf(file) + QLatin1Char('/') + FileNameOf(file)));
    return paths;
}

}  // namespace tonalith
