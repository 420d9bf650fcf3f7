#include "paths.h"

#include "failure.h"
#include "utf8.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace tonalith {

namespace {
constexpr char16_t StrayByteBase = 0xDC00;  // stray bytes are 0x80 to 0xFF: U+DC80 to U+DCFF
}  // namespace

QByteArray NativePath(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (unit < 0x80) {
            bytes.push_back(static_cast<char>(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (unit >= StrayByteBase + 0x80 && unit <= StrayByteBase + 0xFF) {
            bytes.push_back(static_cast<char>(unit - StrayByteBase));
        } else {
            // Any other unpaired surrogate has no bytes of its own.
            AppendUtf8(bytes, QChar::isSurrogate(unit) ? char32_t{0xFFFD} : char32_t{unit});
        }
    }
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString PathFromNative(const QByteArray& native) {
    QString path;
    path.reserve(native.size());
    const char* p = native.constData();
    const char* const end = p + native.size();
    while (p < end) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            path += QChar(byte);
            ++p;
            continue;
        }
        char32_t code = 0;
        const int length = DecodeUtf8(p, end, code);
        if (length > 0) {
            if (QChar::requiresSurrogates(code)) {
                path += QChar(QChar::highSurrogate(code));
                path += QChar(QChar::lowSurrogate(code));
            } else {
                path += QChar(static_cast<char16_t>(code));
            }
            p += length;
        } else {
            path += QChar(static_cast<char16_t>(StrayByteBase + byte));
            ++p;
        }
    }
    return path;
}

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

qint64 FileSizeOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &info) != 0)
        return 0;
    return static_cast<qint64>(info.st_size);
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

QString ExpandHome(const QString& path) {
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString CommandLinePath(const QByteArray& argument) {
    QByteArray native = argument;
    if (native.startsWith("file://"))
        native = QByteArray::fromPercentEncoding(native.mid(7));
    QString path = PathFromNative(native);
    if (path.isEmpty())
        return path;
    if (!path.startsWith(QLatin1Char('/'))) {
        // The current folder in its own bytes (QDir would decode them as text).
        std::string current(4096, '\0');
        if (::getcwd(current.data(), current.size()))
            path = PathFromNative(QByteArray(current.c_str())) + QLatin1Char('/') + path;
    }
    // cleanPath works on the text alone, so the stand-ins for stray bytes pass through unchanged.
    return QDir::cleanPath(path);
}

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
