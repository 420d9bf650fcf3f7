/*
 * Copies each chunk file in turn to the end of the final file through one 1 MiB buffer. It never
 * commits, so any thrown failure leaves the final file unplaced.
 */
#include "conversion/join.h"

#include "conversion/finalfile.h"

#include "common/descriptor.h"
#include "common/failure.h"
#include "common/paths.h"

#include <unistd.h>
#include <cerrno>
#include <memory>

namespace tonalith {
void JoinParts(const QStringList& parts, FinalFile& output) {
    // Allocated once and reused for every part.
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (const QString& part : parts) {
        const Descriptor in = OpenForReading(part);
        if (!in.isOpen())
            throw Failure(QStringLiteral("Cannot open %1: %2").arg(part, SystemErrorText(errno)),
                          FailureNumber::FileNotFound);
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer.get(), 1 << 20);
            // An interrupted read is retried at the same point.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(QStringLiteral("Cannot read %1: %2").arg(part, SystemErrorText(errno)));
            // Zero bytes means this part is done; the loop moves on to the next.
            if (got == 0)
                break;
            output.write(buffer.get(), static_cast<size_t>(got));
        }
    }
}

}  // namespace tonalith
