#include "cli/workbookpaths.h"

#include "common/paths.h"
#include "inputs/adding.h"

#include <QDir>

namespace tonalith::cli {

WorkbookList ExpandWorkbookPaths(const QStringList& paths, const ScanStop& stop) {
    WorkbookList list;
    for (const QString& given : paths) {
        if (stop && stop())
            break;
        // Absolute, so the MP3 lands next to the workbook whatever the current folder. Text
        // only: the name need not be UTF-8, and Qt's file classes would not find it.
        const QString path =
            QDir::cleanPath(QDir::isAbsolutePath(given) ? given : QDir::currentPath() + QLatin1Char('/') + given);
        if (IsFolder(path)) {
            const QStringList files = FolderWorkbookPaths(path, stop);
            if (files.isEmpty())
                list.emptyFolders << path;
            list.workbooks += files;
        } else {
            list.workbooks << path;
        }
    }
    return list;
}

}  // namespace tonalith::cli
