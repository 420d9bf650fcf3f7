#include "folderentries.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QFile>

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

// The kind of one entry; links and file systems without entry types need a look at the target.
bool isWanted(DIR* dir, const dirent* entry, EntryKind kind) {
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0)
            return false;  // a broken link reaches nothing
        type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    return kind == EntryKind::Folders ? type == DT_DIR : type != DT_DIR;
}

bool nameOrder(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

QStringList ReadFolderEntries(const QString& folder, EntryKind kind) {
    FolderHandle dir(::opendir(NativePath(folder).constData()));
    if (!dir) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            throw Failure(QStringLiteral("Permission denied"), FailureNumber::PermissionDenied);
        if (error == ENOENT || error == ENOTDIR)
            throw Failure(QStringLiteral("Path not found"), FailureNumber::PathNotFound);
        throw Failure(SystemErrorText(error));
    }
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (!isWanted(dir.get(), entry, kind))
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != QByteArray(raw))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end(), nameOrder);
    return names;
}

}  // namespace tonalith
