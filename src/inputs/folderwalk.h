#pragma once
// The folder walk behind "add a folder" and folder drops. Folder lists hold paths that end
// with one "/". The walk touches no widget: the window runs it on a worker thread; its yields
// to the event loop only act when it is called on the window's thread.

#include <QStringList>

namespace tonalith {

// Appends every folder below the listed ones, level by level: first every folder one level
// down (parents in list order, each parent's subfolders in name order), then two levels down,
// and so on. Folders whose path has 260 or more characters are not entered, which also ends
// any cycle of folder links; subfolders with odd names are skipped; a folder that cannot be
// listed (access denied or gone) is removed from the list without a message.
void GetSubDirectories2016(QStringList& folders, bool recurse = true);

}  // namespace tonalith
