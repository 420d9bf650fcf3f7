#include "common/descriptor.h"

#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace tonalith {

Descriptor::~Descriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Descriptor OpenForReading(const QString& path, int flags) {
    return Descriptor(::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | flags));
}

ssize_t ReadAt(int fd, off_t offset, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace tonalith
