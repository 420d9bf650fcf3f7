#pragma once
// Reading one folder's entries, for the walk and the file listing.

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <compare>
#include <optional>
#include <vector>

namespace tonalith {

enum class EntryKind { Folders, Files };

// Where a folder lives on disk, whatever path reached it: a walk that meets the same identity
// again has come back through a link.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

// The identity of the folder at path (links followed); none when it is not a reachable folder.
std::optional<FolderIdentity> IdentityOf(const QString& folder);

struct Subfolder {
    QString name;
    FolderIdentity identity;
    bool link = false;  // reached through a symbolic link
};

// The names of the subfolders (links to folders included) or of the openable files (anything
// that exists and is not a folder) of one folder, in NaturalNameOrder. "." and ".." are left
// out. Names that are not UTF-8 are kept, as PathFromNative gives them.
// Throws Failure when the folder cannot be listed: "Permission denied" (70) when access is
// refused, "Path not found" (76) when the folder is gone or is not a folder.
QStringList ReadFolderEntries(const QString& folder, EntryKind kind);

// The subfolders of one folder as ReadFolderEntries lists them, each with its identity.
std::vector<Subfolder> ReadSubfolders(const QString& folder);

// The order of names in a listing: as people count, so "f2" comes before "f10" (runs of
// digits compare by their value), letter case ignored; names that this leaves equal ("f01"
// and "f1", "a" and "A") by their characters, letter case ignored first, then exact.
bool NaturalNameOrder(const QString& a, const QString& b);

}  // namespace tonalith
