/*
 * Opens a file by name once and hands out a shared handle that all later reads go through. The
 * open does not block, so a pipe with no writer cannot stall it, and anything that is not a
 * regular file is refused before reading. Blocking is then restored and the size is taken from
 * fstat. head and stream both read with pread at explicit offsets, so neither depends on or moves
 * the descriptor's shared file position.
 */
#include "spreadsheet/workbookfile.h"

#include "common/paths.h"
#include "spreadsheet/workbookfailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tonalith {
namespace {

[[noreturn]] void cannotOpen(const QString& path, int error) {
    // A missing path, or one through a non-folder, counts as FileNotFound; any other error counts
    // as PermissionDenied with the system's text.
    if (error == ENOENT || error == ENOTDIR)
        throw WorkbookFailure(path, QStringLiteral("the file does not exist."), FailureNumber::FileNotFound);
    throw WorkbookFailure(path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(error)),
                          FailureNumber::PermissionDenied);
}

// Reads at offset, going on after interruptions; what was read, 0 at the end, -1 on an error.
ssize_t readAt(int fd, char* data, size_t size, uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        // Only EINTR is retried; any other error returns -1 with errno left for the caller to
        // report.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

}  // namespace

std::shared_ptr<const WorkbookFile> WorkbookFile::open(const QString& path) {
    // Opened without waiting, so that a pipe with no writer cannot hold the open up; what is
    // not a regular file is refused before anything is read from it.
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == EISDIR)
            throw WorkbookFailure(path, QStringLiteral("it is a folder, not a file."));
        cannotOpen(path, errno);
    }
    // The descriptor is owned before the checks below, so any throw closes it through the
    // destructor.
    std::shared_ptr<const WorkbookFile> file(new WorkbookFile(path, fd, 0));
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        cannotOpen(path, errno);
    if (S_ISDIR(info.st_mode))
        throw WorkbookFailure(path, QStringLiteral("it is a folder, not a file."));
    if (!S_ISREG(info.st_mode))
        throw WorkbookFailure(path, QStringLiteral("it is not a regular file."));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // open hands out a pointer to const, so the size is set through a cast once the checks have
    // passed.
    const_cast<WorkbookFile&>(*file).m_size = static_cast<uint64_t>(info.st_size);
    return file;
}

WorkbookFile::~WorkbookFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string WorkbookFile::head(size_t bytes) const {
    std::string out(bytes, '\0');
    size_t done = 0;
    while (done < bytes) {
        const ssize_t got = readAt(m_fd, out.data() + done, bytes - done, done);
        if (got < 0)
            throw WorkbookFailure(m_path, QStringLiteral("the file cannot be read (%1).").arg(SystemErrorText(errno)));
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    // The buffer starts at full size and is cut to what was read: head(65536) on a 100-byte file
    // returns 100 bytes.
    out.resize(done);
    return out;
}

void WorkbookFile::stream(const ByteSink& sink) const {
    std::vector<char> buffer(1 << 20);
    uint64_t offset = 0;
    for (;;) {
        const ssize_t got = readAt(m_fd, buffer.data(), buffer.size(), offset);
        if (got < 0)
            throw WorkbookFailure(m_path, QStringLiteral("the file cannot be read to its end."));
        if (got == 0)
            return;
        offset += static_cast<uint64_t>(got);
        sink(buffer.data(), static_cast<size_t>(got));
    }
}

}  // namespace tonalith
