// The folder walk: every folder below the listed ones, level by level.
#include "inputs/folderwalk.h"
#include "inputs/filelisting.h"

#include "folderentries.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/trap.h"
#include "common/wait.h"

namespace tonalith {
namespace {

constexpr qsizetype PathLimit = 260;

// Windows keeps its own folders hidden and system at once (attributes exactly 22, or 1046 as
// an alias), and the walk never enters them, except a drive's root. Linux has no system bit,
// so no folder is left out for its attributes.
constexpr bool MayEnter(const QString& /*folder*/) { return true; }

}  // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse) {
    Trap trap(Literal::GetSubDirectories2016);
    QStringList newFolders;  // 104

    // 106: folders may lose entries as it goes, so walk it by position.
    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        bool removed = false;
        bool enter = false;
        trap.at(108, [&] {
            if (!IsFolder(folder))
                return;
            if (folder.size() >= PathLimit)  // 110
                return;
            YieldEvents();             // 114
            enter = MayEnter(folder);  // 116
        });
        if (enter) {
            trap.setMode(Trap::Mode::Silent);
            trap.at(118, [&] {
                QStringList names;
                try {
                    names = ReadFolderEntries(folder, EntryKind::Folders);
                } catch (const Failure& failure) {
                    // 138 to 148: a folder that cannot be listed drops out without a word.
                    if (failure.number() != FailureNumber::PermissionDenied &&
                        failure.number() != FailureNumber::PathNotFound)
                        throw;
                    folders.removeAt(folders.indexOf(folder));
                    removed = true;
                    return;
                }
                for (const QString& name : names) {
                    YieldEvents();                                           // 120
                    if (name.size() >= PathLimit || HasOddCharacters(name))  // 124 to 128
                        continue;
                    newFolders.append(folder + name + QLatin1Char('/'));  // 132, 134
                }
            });
        }
        if (!removed)
            ++i;
    }

    // 150: the deeper levels are appended to this level's new folders.
    if (!newFolders.isEmpty() && recurse)
        trap.at(150, [&] { GetSubDirectories2016(newFolders, true); });
    trap.setMode(Trap::Mode::Report);

    for (const QString& folder : newFolders) {  // 152
        trap.at(154, [&] {
            if (!IsFolder(folder))
                return;
            YieldEvents();               // 156
            if (MayEnter(folder))        // 158
                folders.append(folder);  // 160
        });
    }
}

}  // namespace tonalith
