#include "conversion/finalfile.h"

#include "common/descriptor.h"
#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "conversion/id3tag.h"

#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tonalith {
namespace {

constexpr char PartPrefix[] = ".tonalith-";
constexpr char PartSuffix[] = ".part";
constexpr int MaxNumber = 9999;

QString RandomName() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

// The process id of a part file's name, or 0 when the name is not one of ours.
pid_t PartOwner(const char* name) {
    const size_t prefix = sizeof(PartPrefix) - 1;
    const size_t suffix = sizeof(PartSuffix) - 1;
    const size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, PartPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, PartSuffix) != 0)
        return 0;
    long pid = 0;
    size_t i = prefix;
    for (; i < length && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i > prefix && name[i] == '-' ? static_cast<pid_t>(pid) : 0;
}

std::atomic<bool> g_unnamedFiles{true};

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The folder of a path with its trailing "/" ("./" for a bare name).
QString FolderWithSlash(const QString& path) {
    const QString folder = FolderOf(path);
    return folder.isEmpty() ? QStringLiteral("./") : folder;
}

// Makes a new or changed name in the folder of path last through a power cut.
void SyncFolder(const QString& path) {
    const int fd = ::open(NativePath(FolderWithSlash(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // some file systems cannot sync a folder; the file itself is on disk already
    ::close(fd);
}

}  // namespace

QString NumberedOutputPath(const QString& outputPath, int number, long nameLimit) {
    if (number <= 1)
        return outputPath;
    const qsizetype slash = outputPath.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = outputPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        dot = outputPath.size();
    if (nameLimit <= 0) {
        nameLimit = ::pathconf(NativePath(FolderOf(outputPath)).constData(), _PC_NAME_MAX);
        if (nameLimit <= 0)
            nameLimit = 255;
    }
    const QString numbered = QStringLiteral(" (%1)").arg(number) + outputPath.mid(dot);
    QString stem = outputPath.mid(slash + 1, dot - slash - 1);
    // A long name that was free without its number would not be with it: "File name too long".
    while (!stem.isEmpty() && NativePath(stem + numbered).size() > nameLimit) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);  // never half a character
    }
    return outputPath.left(slash + 1) + stem + numbered;
}

void UseUnnamedFilesForTesting(bool use) { g_unnamedFiles = use; }

void RemoveAbandonedParts(const QString& folder) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(NativePath(folder).constData()));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = PartOwner(entry->d_name);
        struct stat info {};
        if (owner <= 0 || owner == ::getpid() || !ProcessIsGone(owner))
            continue;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

FinalFile::FinalFile(const QString& outputPath, RunOutputs& outputs) : m_output(outputPath), m_outputs(outputs) {
    const QString folder = FolderWithSlash(outputPath);
    {
        const std::lock_guard lock(m_outputs.m_mutex);
        if (m_outputs.m_tidiedFolders.insert(folder).second)
            RemoveAbandonedParts(folder);
    }
    if (g_unnamedFiles)
        m_fd = ::open(NativePath(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    else
        errno = EOPNOTSUPP;
    if (m_fd >= 0)
        return;
    // File systems without unnamed files say so in one of these ways; anything else is a
    // folder that takes no file at all.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        fail(errno);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_part = hiddenName();
        // A new file only (O_EXCL): nothing planted under the name is ever written through.
        m_fd = ::open(NativePath(m_part).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int error = errno;
        m_part.clear();
        fail(error);
    }
    const QByteArray native = NativePath(m_part);
    m_cleanupTicket = AddEndCleanup([native] { ::unlink(native.constData()); });
}

FinalFile::~FinalFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_part.isEmpty())
        ::unlink(NativePath(m_part).constData());
    forgetPart();
}

QString FinalFile::hiddenName() const {
    return FolderWithSlash(m_output) + QString::fromLatin1(PartPrefix) + QString::number(::getpid()) +
           QLatin1Char('-') + RandomName() + QString::fromLatin1(PartSuffix);
}

void FinalFile::forgetPart() {
    m_part.clear();
    if (m_cleanupTicket)
        RemoveEndCleanup(m_cleanupTicket);
    m_cleanupTicket = 0;
}

void FinalFile::fail(int error) const {
    throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_output, SystemErrorText(error)),
                  FailureNumber::PermissionDenied);
}

void FinalFile::write(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? errno : ENOSPC);
        data += written;
        size -= static_cast<size_t>(written);
    }
}

QString FinalFile::commit() {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        fail(errno);
    // The data reaches the disk before the name does: after a power cut the name shows either
    // the earlier MP3 or the whole new one, never a cut-off file.
    // A file system that cannot sync says so (EINVAL); any other failure is data not written.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != ENOSYS)
        fail(errno);
    m_workbook.clear();
    CarriesMark(m_fd, &m_workbook);
    if (!m_part.isEmpty()) {
        // A part file is renamed into place: close it first, so that a failing close is told.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail(errno);
    }
    const std::lock_guard lock(m_outputs.m_mutex);
    for (int number = 1; number <= MaxNumber; ++number) {
        const QString candidate = NumberedOutputPath(m_output, number);
        Placed placed = Placed::Retry;
        // Another program may take a free name between the look and the link: look again.
        for (int attempt = 0; attempt < 10 && placed == Placed::Retry; ++attempt)
            placed = placeAt(candidate);
        if (placed != Placed::Done)
            continue;
        m_outputs.m_paths.insert(candidate);
        m_outputs.m_files.insert({info.st_dev, info.st_ino});
        SyncFolder(candidate);
        if (m_fd >= 0) {
            const int fd = m_fd;
            m_fd = -1;
            ::close(fd);  // the file is complete and in place already
        }
        return candidate;
    }
    throw Failure(QStringLiteral("Cannot write %1: every name up to \"%2\" is taken by a file this program did not "
                                 "make, or by another workbook of this run")
                      .arg(m_output, FileNameOf(NumberedOutputPath(m_output, MaxNumber))),
                  FailureNumber::PermissionDenied);
}

FinalFile::Placed FinalFile::placeAt(const QString& path) {
    if (m_outputs.m_paths.count(path))
        return Placed::Taken;
    struct stat info {};
    if (::lstat(NativePath(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return linkFresh(path);
        fail(errno);
    }
    // Only a plain file of ours, made from the same workbook before this run, is replaced: never
    // a link, a folder, a file without the mark, the MP3 of another workbook (of another program
    // at work in the same folder, say), or of another workbook of this run under another spelling.
    if (!S_ISREG(info.st_mode) || m_outputs.m_files.count({info.st_dev, info.st_ino}))
        return Placed::Taken;
    const Descriptor existing = OpenForReading(path, O_NOFOLLOW | O_NONBLOCK);
    QByteArray workbook;
    if (!existing.isOpen() || ::fstat(existing.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !CarriesMark(existing.get(), &workbook) || workbook.isEmpty() || workbook != m_workbook)
        return Placed::Taken;
    return replace(path, info);
}

FinalFile::Placed FinalFile::linkFresh(const QString& path) {
    const QByteArray target = NativePath(path);
    if (m_part.isEmpty()) {
        // A link fails where the name exists meanwhile: the name is then looked at again.
        if (::linkat(m_fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
            return Placed::Done;
        if (errno == ENOENT || errno == EPERM) {  // AT_EMPTY_PATH needs a privilege; /proc does not
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
                return Placed::Done;
        }
        if (errno == EEXIST)
            return Placed::Retry;
        fail(errno);
    }
    const QByteArray part = NativePath(m_part);
    if (::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        forgetPart();
        return Placed::Done;
    }
    if (errno == EEXIST)
        return Placed::Retry;
    if (errno != EINVAL && errno != ENOSYS)
        fail(errno);
    // No rename that keeps an existing name: a hard link does, where there are hard links.
    if (::link(part.constData(), target.constData()) == 0) {
        ::unlink(part.constData());
        forgetPart();
        return Placed::Done;
    }
    if (errno == EEXIST)
        return Placed::Retry;
    // Neither: the name was free a moment ago, which is as sure as such a file system allows.
    if (::rename(part.constData(), target.constData()) != 0)
        fail(errno);
    forgetPart();
    return Placed::Done;
}

FinalFile::Placed FinalFile::replace(const QString& path, const struct stat& checked) {
    const QByteArray target = NativePath(path);
    if (m_part.isEmpty()) {
        // A link cannot replace a name: the file gets a hidden name first.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100 && m_part.isEmpty(); ++attempt) {
            m_part = hiddenName();
            const QByteArray hidden = NativePath(m_part);
            if (::linkat(m_fd, "", AT_FDCWD, hidden.constData(), AT_EMPTY_PATH) != 0 &&
                ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) != 0) {
                const int error = errno;
                m_part.clear();
                if (error != EEXIST)
                    fail(error);
            }
        }
        if (m_part.isEmpty())
            fail(EEXIST);
        const QByteArray hidden = NativePath(m_part);
        m_cleanupTicket = AddEndCleanup([hidden] { ::unlink(hidden.constData()); });
    }
    const QByteArray part = NativePath(m_part);
    // The names are swapped in one step, and the file swapped out must be the one looked at: when
    // another program put a file there meanwhile, it gets its name back and the name is looked at
    // again.
    if (::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        struct stat out {};
        if (::lstat(part.constData(), &out) == 0 && out.st_dev == checked.st_dev && out.st_ino == checked.st_ino) {
            ::unlink(part.constData());
            forgetPart();
            return Placed::Done;
        }
        if (::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0)
            fail(errno);
        return Placed::Retry;
    }
    if (errno != EINVAL && errno != ENOSYS)
        fail(errno);
    // No swapping on this file system: a rename, right after the look.
    if (::rename(part.constData(), target.constData()) != 0)
        fail(errno);
    forgetPart();
    return Placed::Done;
}

}  // namespace tonalith
