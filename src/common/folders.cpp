#include "common/folders.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tonalith {

void MakeFolderPath(const QString& folder) {
    const QByteArray path = NativePath(folder);
    // Each prefix that ends before a "/", and then the whole path, is made in turn, top down.
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const QByteArray part = path.left(end);
        int error = 0;
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            error = errno;
        struct stat info {};
        if (error == 0 && (::stat(part.constData(), &info) != 0 || !S_ISDIR(info.st_mode)))
            error = ENOTDIR;
        if (error != 0)
            throw Failure(
                QStringLiteral("Cannot make the folder %1: %2").arg(QFile::decodeName(part), SystemErrorText(error)),
                FailureNumber::PathNotFound);
    }
}

bool FolderTakesNewFiles(const QString& folder, QString* reason) {
    QByteArray probe = NativePath(folder + QStringLiteral("/.tonalith-probe-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        if (reason)
            *reason = SystemErrorText(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

}  // namespace tonalith
