#pragma once
// A workbook file, opened once where it enters the engine: the name it was given, for every
// message about it, and the open file every reader reads through. The name is turned into the
// system's own path only here, and the file is never opened again by name, so what is read is
// the very file that was sniffed, even if another one takes its name meanwhile.

#include "spreadsheet/package.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace tonalith {

class WorkbookFile {
public:
    // Opens the file for reading. Throws Failure naming it when it does not exist, is a
    // folder, a pipe or a device (whose reads could wait for ever), or cannot be opened.
    static std::shared_ptr<const WorkbookFile> open(const QString& path);
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    const QString& path() const { return m_path; }
    int descriptor() const { return m_fd; }
    uint64_t size() const { return m_size; }

    // Up to `bytes` bytes from the start of the file.
    std::string head(size_t bytes) const;
    // Streams the whole file, from its first byte, to the sink; may be called more than once.
    // Throws Failure naming the file when it cannot be read to its end.
    void stream(const ByteSink& sink) const;

private:
    WorkbookFile(QString path, int fd, uint64_t size) : m_path(std::move(path)), m_fd(fd), m_size(size) {}

    QString m_path;
    int m_fd = -1;
    uint64_t m_size = 0;
};

using WorkbookFilePtr = std::shared_ptr<const WorkbookFile>;

}  // namespace tonalith
