// The folder walk: every folder below the listed ones, level by level.
#include "inputs/folderwalk.h"
#include "inputs/filelisting.h"

#include "folderentries.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/trap.h"
#include "common/wait.h"

#include <set>

namespace tonalith {
namespace {

constexpr qsizetype PathLimit = 260;

// Windows keeps its own folders hidden and system at once (attributes exactly 22, or 1046 as
// an alias), and the walk never enters them, except a drive's root. Linux has no system bit,
// so no folder is left out for its attributes.
constexpr bool MayEnter(const QString& /*folder*/) { return true; }

// What one scan shares across its levels.
struct Scan {
    const ScanStop& stop;
    std::set<FolderIdentity> met;  // every folder listed so far
    bool stopped = false;

    bool stopNow() {
        if (!stopped && stop && stop())
            stopped = true;
        return stopped;
    }
};

// The subfolders of folder that the walk takes, in name order. Real folders claim their
// identity before links do, so a link to a sibling never hides the sibling itself.
QStringList NewSubfolders(const QString& folder, Scan& scan) {
    const std::vector<Subfolder> subfolders = ReadSubfolders(folder);
    std::vector<bool> taken(subfolders.size(), false);
    for (const bool links : {false, true}) {
        for (size_t i = 0; i < subfolders.size(); ++i) {
            const Subfolder& sub = subfolders[i];
            if (sub.link != links || sub.name.size() >= PathLimit || HasOddCharacters(sub.name))  // 124 to 128
                continue;
            taken[i] = scan.met.insert(sub.identity).second;
        }
    }
    QStringList names;
    for (size_t i = 0; i < subfolders.size(); ++i) {
        if (taken[i])
            names.append(folder + subfolders[i].name + QLatin1Char('/'));  // 132, 134
    }
    return names;
}

// GetSubDirectories2016's statements, by the numbers its error report shows.
enum class WalkLine {
    CheckFolder = 108,     // a folder of this level that may be entered
    ListSubfolders = 118,  // silent: a folder that cannot be listed drops out
    WalkDeeper = 150,
    KeepSubfolder = 154,
};

void WalkLevel(QStringList& folders, bool recurse, Scan& scan) {
    Trap trap(Literal::GetSubDirectories2016);
    QStringList newFolders;  // 104

    // 106: folders may lose entries as it goes, so walk it by position.
    for (qsizetype i = 0; i < folders.size() && !scan.stopNow();) {
        const QString folder = folders[i];
        bool removed = false;
        bool enter = false;
        trap.at(WalkLine::CheckFolder, [&] {
            if (!IsFolder(folder))
                return;
            if (folder.size() >= PathLimit)  // 110
                return;
            YieldEvents();             // 114
            enter = MayEnter(folder);  // 116
        });
        if (enter) {
            trap.setMode(Trap::Mode::Silent);
            trap.at(WalkLine::ListSubfolders, [&] {
                try {
                    YieldEvents();  // 120
                    newFolders += NewSubfolders(folder, scan);
                } catch (const Failure& failure) {
                    // 138 to 148: a folder that cannot be listed drops out without a word.
                    if (failure.number() != FailureNumber::PermissionDenied &&
                        failure.number() != FailureNumber::PathNotFound)
                        throw;
                    folders.removeAt(folders.indexOf(folder));
                    removed = true;
                }
            });
        }
        if (!removed)
            ++i;
    }

    // 150: the deeper levels are appended to this level's new folders.
    if (!newFolders.isEmpty() && recurse && !scan.stopNow())
        trap.at(WalkLine::WalkDeeper, [&] { WalkLevel(newFolders, true, scan); });
    trap.setMode(Trap::Mode::Report);

    for (const QString& folder : newFolders) {  // 152
        if (scan.stopNow())
            return;
        trap.at(WalkLine::KeepSubfolder, [&] {
            if (!IsFolder(folder))
                return;
            YieldEvents();               // 156
            if (MayEnter(folder))        // 158
                folders.append(folder);  // 160
        });
    }
}

}  // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse, const ScanStop& stop) {
    Scan scan{stop, {}, false};
    // The caller's folders are met before anything below them, so no link leads back into them.
    for (const QString& folder : folders) {
        if (const std::optional<FolderIdentity> identity = IdentityOf(folder))
            scan.met.insert(*identity);
    }
    WalkLevel(folders, recurse, scan);
}

}  // namespace tonalith
