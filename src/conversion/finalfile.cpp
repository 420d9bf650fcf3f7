#include "conversion/finalfile.h"

#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/paths.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace tonalith {
namespace {

QString RandomName() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

}  // namespace

FinalFile::FinalFile(const QString& outputPath) : m_output(outputPath) {
    const QString folder = FolderOf(outputPath);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = folder + QStringLiteral(".tonalith-") + RandomName() + QStringLiteral(".part");
        // A new file only (O_EXCL): nothing planted under the name is ever written through.
        m_fd = ::open(NativePath(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear();
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(outputPath, SystemErrorText(error)),
                      FailureNumber::PermissionDenied);
    }
    const QByteArray native = NativePath(m_temporary);
    m_cleanupTicket = AddEndCleanup([native] { ::unlink(native.constData()); });
}

FinalFile::~FinalFile() { discard(); }

void FinalFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(NativePath(m_temporary).constData());
    if (m_cleanupTicket)
        RemoveEndCleanup(m_cleanupTicket);
    m_cleanupTicket = 0;
}

void FinalFile::commit() {
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_output, SystemErrorText(errno)),
                      FailureNumber::PermissionDenied);
    if (::rename(NativePath(m_temporary).constData(), NativePath(m_output).constData()) != 0)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_output, SystemErrorText(errno)),
                      FailureNumber::PermissionDenied);
    m_committed = true;
    discard();
}

}  // namespace tonalith
