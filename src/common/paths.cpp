#include "paths.h"

#include "failure.h"
#include "wait.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tonalith {

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool PathExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(NativePath(path).constData(), &info) == 0;
}

bool IsFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(NativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString FileNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString StripExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ShortPathOf(const QString& path) { return path; }

QString CleanPath(const QString& path) {
    qsizetype start = 0;
    QString result;
    result.reserve(path.size());
    if (path.startsWith(QLatin1Char('/'))) {
        while (start < path.size() && path[start] == QLatin1Char('/'))
            ++start;
        result += QLatin1Char('/');
    }
    for (qsizetype i = start; i < path.size(); ++i) {
        result += path[i];
        if (path[i] == QLatin1Char('/') && i + 1 < path.size() && path[i + 1] == QLatin1Char('/'))
            ++i;  // the pair becomes one; the character after the pair starts afresh
    }
    return result;
}

void DeleteFileQuiet(const QString& path) {
    YieldEvents();
    const QByteArray native = NativePath(path);
    if (::unlink(native.constData()) == 0)
        return;
    ::chmod(native.constData(), S_IRUSR | S_IWUSR);
    ::unlink(native.constData());
}

namespace {
void writeWhole(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()),
                      FailureNumber::PermissionDenied);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()),
                      FailureNumber::PermissionDenied);
}
}  // namespace

void WriteTextFile(const QString& text, const QString& path) { writeWhole(text.toUtf8() + "\r\n", path); }

void WriteBytesFile(const QByteArray& bytes, const QString& path) { writeWhole(bytes, path); }

}  // namespace tonalith
