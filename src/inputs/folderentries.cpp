#include "folderentries.h"

#include "common/failure.h"
#include "common/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace tonalith {
namespace {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

FolderHandle OpenFolder(const QString& folder) {
    FolderHandle dir(::opendir(NativePath(folder).constData()));
    if (!dir) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            throw Failure(QStringLiteral("Permission denied"), FailureNumber::PermissionDenied);
        if (error == ENOENT || error == ENOTDIR)
            throw Failure(QStringLiteral("Path not found"), FailureNumber::PathNotFound);
        throw Failure(SystemErrorText(error));
    }
    return dir;
}

bool IsDotOrDotDot(const char* raw) { return raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')); }

// Whether the entry is a folder; links and file systems without entry types need a look at
// the target. False with *reachable unset for a broken link.
bool IsFolderEntry(DIR* dir, const dirent* entry, bool* reachable) {
    *reachable = true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) {
        *reachable = false;
        return false;
    }
    return S_ISDIR(info.st_mode);
}

bool IsDigit(QChar c) { return c.isDigit(); }

// Compares the runs of digits at a[i...] and b[j...], moving i and j past them.
int CompareDigitRuns(const QString& a, qsizetype& i, const QString& b, qsizetype& j) {
    auto run = [](const QString& s, qsizetype& k) {
        const qsizetype start = k;
        while (k < s.size() && IsDigit(s[k]))
            ++k;
        qsizetype first = start;  // leading zeros do not change the value
        while (first < k - 1 && s[first].digitValue() == 0)
            ++first;
        return std::pair{first, k};
    };
    const auto [aFirst, aEnd] = run(a, i);
    const auto [bFirst, bEnd] = run(b, j);
    if (aEnd - aFirst != bEnd - bFirst)
        return aEnd - aFirst < bEnd - bFirst ? -1 : 1;
    for (qsizetype x = aFirst, y = bFirst; x < aEnd; ++x, ++y) {
        const int da = a[x].digitValue(), db = b[y].digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

int CompareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (const int order = CompareDigitRuns(a, i, b, j))
                return order;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    return int(i < a.size()) - int(j < b.size());
}

}  // namespace

bool NaturalNameOrder(const QString& a, const QString& b) {
    if (const int order = CompareNatural(a, b))
        return order < 0;
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

std::optional<FolderIdentity> IdentityOf(const QString& folder) {
    struct stat info {};
    if (folder.isEmpty() || ::stat(NativePath(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

QStringList ReadFolderEntries(const QString& folder, EntryKind kind) {
    const FolderHandle dir = OpenFolder(folder);
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        bool reachable = true;
        const bool isFolder = IsFolderEntry(dir.get(), entry, &reachable);
        if (reachable && isFolder == (kind == EntryKind::Folders))
            names.append(PathFromNative(QByteArray(entry->d_name)));
    }
    std::sort(names.begin(), names.end(), NaturalNameOrder);
    return names;
}

std::vector<Subfolder> ReadSubfolders(const QString& folder) {
    const FolderHandle dir = OpenFolder(folder);
    std::vector<Subfolder> subfolders;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        struct stat info {};
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;  // a file, a device, a pipe: no stat needed to know it is not a folder
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) != 0 || !S_ISDIR(info.st_mode))
            continue;
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own {};
            link = ::fstatat(::dirfd(dir.get()), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        subfolders.push_back({PathFromNative(QByteArray(entry->d_name)), {info.st_dev, info.st_ino}, link});
    }
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Subfolder& a, const Subfolder& b) { return NaturalNameOrder(a.name, b.name); });
    return subfolders;
}

}  // namespace tonalith
