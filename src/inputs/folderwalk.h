#pragma once
// The folder walk behind "add a folder" and folder drops. Folder lists hold paths that end
// with one "/". The walk touches no widget: the window runs it on a worker thread; its yields
// to the event loop only act when it is called on the window's thread.

#include <QStringList>

#include <functional>

namespace tonalith {

// Asked between the steps of a scan; true ends the scan at once (Ctrl-C, a stop signal). An
// empty one never stops.
using ScanStop = std::function<bool()>;

// Appends every folder below the listed ones, level by level: first every folder one level
// down (parents in list order, each parent's subfolders in name order), then two levels down,
// and so on. Each folder on disk is listed at most once: a subfolder that is a folder already
// met (the caller's own, or one found earlier, also through a link such as "self -> ." or
// "up -> ..") is left out, and among one parent's subfolders a real one is kept before a link
// to the same folder. Folders whose path has 260 or more characters are not entered;
// subfolders with odd names are skipped; a folder that cannot be listed (access denied or
// gone) is removed from the list without a message. When stop says so the walk ends where it
// is, leaving folders incomplete.
void GetSubDirectories2016(QStringList& folders, bool recurse = true, const ScanStop& stop = {});

}  // namespace tonalith
