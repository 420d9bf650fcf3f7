#pragma once
// The workbooks a command line names: each PATH as an absolute path, a folder replaced by the
// workbooks in it and below it, as when the folder is dropped on the window's list.

#include "inputs/folderwalk.h"

#include <QString>
#include <QStringList>

namespace tonalith::cli {

struct WorkbookList {
    QStringList workbooks;
    QStringList emptyFolders;  // folders that held no file to convert
};

// stop ends a folder scan at once (Ctrl-C); what was found until then comes back.
WorkbookList ExpandWorkbookPaths(const QStringList& paths, const ScanStop& stop = {});

}  // namespace tonalith::cli
