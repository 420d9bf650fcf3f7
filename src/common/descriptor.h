#pragma once
// Plain file descriptors: owned, closed with their owner, and read at an offset in full.

#include <QString>

#include <sys/types.h>

#include <cstddef>

namespace tonalith {

// An open descriptor (or -1), closed when the object ends.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The file opened for reading (O_CLOEXEC; flags adds O_NOFOLLOW and the like). Check isOpen();
// errno tells why not.
Descriptor OpenForReading(const QString& path, int flags = 0);

// Reads up to size bytes at offset, retrying short and interrupted reads: the count read, which
// is short only at the end of the file, or -1 on an error (errno tells which).
ssize_t ReadAt(int fd, off_t offset, void* data, size_t size);

}  // namespace tonalith
