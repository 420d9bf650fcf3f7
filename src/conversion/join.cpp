#include "conversion/join.h"

#include "conversion/finalfile.h"

#include "common/failure.h"
#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

namespace tonalith {
namespace {

void WriteAll(int fd, const char* data, size_t size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, SystemErrorText(errno)),
                          FailureNumber::PermissionDenied);
        data += written;
        size -= static_cast<size_t>(written);
    }
}

struct ReadDescriptor {
    explicit ReadDescriptor(const QString& path) : fd(::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    const int fd;
};

}  // namespace

QString JoinCommandLine(const QStringList& parts, const QString& outputPath) {
    QString line = QStringLiteral("copy /y \"");
    for (const QString& part : parts)
        line += part + QStringLiteral("\" /b + \"");
    line.chop(7);  // the last " /b + " and its opening quote
    line += QStringLiteral(" /b \"") + outputPath + QLatin1Char('"');
    return line;
}

void JoinParts(const QStringList& parts, const QString& outputPath) {
    FinalFile final(outputPath);
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (const QString& part : parts) {
        const ReadDescriptor in(part);
        if (in.fd < 0)
            throw Failure(QStringLiteral("Cannot open %1: %2").arg(part, SystemErrorText(errno)),
                          FailureNumber::FileNotFound);
        for (;;) {
            const ssize_t got = ::read(in.fd, buffer.get(), 1 << 20);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(QStringLiteral("Cannot read %1: %2").arg(part, SystemErrorText(errno)));
            if (got == 0)
                break;
            WriteAll(final.descriptor(), buffer.get(), static_cast<size_t>(got), outputPath);
        }
    }
    final.commit();
}

}  // namespace tonalith
