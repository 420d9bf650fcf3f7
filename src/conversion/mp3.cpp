/*
 * Finds and runs the lame encoder, keeps a run's private working folder, and writes outputs that
 * replace their target only when complete. RunFolder and FinalFile each register a removal with
 * AddEndCleanup when made, and give its ticket back once they have cleaned up themselves.
 * JoinParts copies each part in order into a FinalFile and commits it last.
 */
#include "conversion/mp3.h"

#include "common/appinfo.h"
#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "common/trap.h"
#include "common/shellwait.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tonalith {
namespace {

// Removes a folder of plain files. unlink never follows a link, so a link in the folder is
// removed, never what it points to. When the program ends at once, a stage may still be making
// files in the folder on another thread; so the folder is first moved into a new private folder
// beside it, after which every file made by its old path fails instead of keeping it alive.
void RemoveFlatFolder(const QByteArray& path) {
    // The holder is made beside the folder, as "/tmp/tonalith-XXXXXX" for "/tmp/tonalith-ab12cd",
    // so the rename below stays within the same parent folder.
    QByteArray holder = path.left(path.lastIndexOf('/') + 1) + "tonalith-XXXXXX";
    QByteArray folder = path;
    if (::mkdtemp(holder.data())) {
        if (::rename(path.constData(), (holder + "/gone").constData()) == 0) {
            folder = holder + "/gone";
        } else {
            ::rmdir(holder.constData());
            // Cleared so that the last rmdir is skipped; the folder is then emptied under its own
            // path.
            holder.clear();
        }
    } else {
        holder.clear();
    }
    if (DIR* dir = ::opendir(folder.constData())) {
        while (dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = folder + '/' + name;
            // A subfolder makes unlink fail with EISDIR and is then removed only if it is already
            // empty, since rmdir removes nothing else.
            if (::unlink(path.constData()) != 0 && errno == EISDIR)
                ::rmdir(path.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.constData());
    if (!holder.isEmpty())
        ::rmdir(holder.constData());
}

QString RandomName() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    // sizeof counts the terminating zero, hence the -1 below: 62 letters and digits, which give
    // 62^8 possible names.
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

void WriteAll(int fd, const char* data, size_t size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // An interrupted write is retried; a partial one advances data and size and loops for the
        // rest.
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
    // fd is -1 when open fails, which the caller checks before reading.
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

QString FindEncoder() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("lame"));
    // findExecutable searches PATH and gives an empty string when nothing is found.
    if (program.isEmpty())
        throw Failure(QStringLiteral("The MP3 encoder \"lame\" was not found. Please install the Debian package lame "
                                     "(sudo apt install lame) and start again."),
                      FailureNumber::FileNotFound);
    return program;
}

RunFolder::RunFolder() {
    QByteArray pattern = NativePath(TempFolder() + QStringLiteral("/tonalith-XXXXXX"));
    // mkdtemp makes the folder with mode 0700: no other user can look in or plant a file.
    if (!::mkdtemp(pattern.data()))
        throw Failure(QStringLiteral("Cannot make a working folder in %1: %2").arg(TempFolder(), SystemErrorText(errno)),
                      FailureNumber::PathNotFound);
    m_path = QFile::decodeName(pattern);
    // The folder is removed at program end unless remove() gives this ticket back first.
    m_cleanupTicket = AddEndCleanup([pattern] { RemoveFlatFolder(pattern); });
}

RunFolder::~RunFolder() { remove(); }

QString RunFolder::file(const QString& name) const { return m_path + QLatin1Char('/') + name; }

void RunFolder::placeEncoder(const QString& program) {
    const QByteArray target = NativePath(encoder());
    const QString source = QFileInfo(program).absoluteFilePath();
    // A link is tried first; where none can be made, the program is copied and made readable,
    // writable and executable by its owner only.
    if (::symlink(NativePath(source).constData(), target.constData()) == 0)
        return;
    if (!QFile::copy(source, encoder()))
        throw Failure(QStringLiteral("Cannot place the MP3 encoder in %1").arg(m_path), FailureNumber::PermissionDenied);
    ::chmod(target.constData(), S_IRWXU);
}

void RunFolder::remove() {
    // m_path is cleared last in this method, so this test makes repeated calls, and the destructor
    // after remove(), do nothing.
    if (m_path.isEmpty())
        return;
    RemoveFlatFolder(NativePath(m_path));
    RemoveEndCleanup(m_cleanupTicket);
    m_path.clear();
}

FinalFile::FinalFile(const QString& outputPath) : m_output(outputPath) {
    // The temporary lives in the output's own folder, so the rename in commit() replaces the
    // output in one step.
    const QString folder = FolderOf(outputPath);
    // Up to 100 random names are tried; only a name clash (EEXIST) leads to another try, and any
    // other error ends the loop.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = folder + QStringLiteral(".tonalith-") + RandomName() + QStringLiteral(".part");
        // A new file only (O_EXCL): nothing planted under the name is ever written through.
        m_fd = ::open(NativePath(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // errno is kept before anything else runs, since building the message may change it.
        const int error = errno;
        m_temporary.clear();
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(outputPath, SystemErrorText(error)),
                      FailureNumber::PermissionDenied);
    }
    const QByteArray native = NativePath(m_temporary);
    // Until discard() gives this ticket back, program end unlinks the temporary.
    m_cleanupTicket = AddEndCleanup([native] { ::unlink(native.constData()); });
}

FinalFile::~FinalFile() { discard(); }

void FinalFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    // The descriptor and ticket are reset so that the destructor's discard() after commit() closes
    // and unregisters nothing twice.
    m_fd = -1;
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(NativePath(m_temporary).constData());
    if (m_cleanupTicket)
        RemoveEndCleanup(m_cleanupTicket);
    m_cleanupTicket = 0;
}

void FinalFile::commit() {
    // m_fd is cleared before close, so a throw here does not make the destructor close the
    // descriptor again.
    const int fd = m_fd;
    m_fd = -1;
    // close is checked because delayed write errors, such as a full disk, can first show here.
    if (fd >= 0 && ::close(fd) != 0)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_output, SystemErrorText(errno)),
                      FailureNumber::PermissionDenied);
    // On a failed rename the throw leaves m_committed false, so the destructor unlinks the
    // temporary and the output stays as it was.
    if (::rename(NativePath(m_temporary).constData(), NativePath(m_output).constData()) != 0)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_output, SystemErrorText(errno)),
                      FailureNumber::PermissionDenied);
    m_committed = true;
    discard();
}

int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick) {
    Trap trap(Literal::WAVToMP3);
    QString program;
    QStringList arguments;
    int result = 0;
    trap.at(100, [&] { program = encoder; });
    // Each path is one argument of its own: no shell ever reads it.
    trap.at(102, [&] { arguments = {QStringLiteral("-h"), wavPath, mp3Path}; });
    trap.at(106, [&] { result = ShellAndTick(program, arguments, tick); });
    return result;
}

QString JoinCommandLine(const QStringList& parts, const QString& outputPath) {
    QString line = QStringLiteral("copy /y \"");
    for (const QString& part : parts)
        line += part + QStringLiteral("\" /b + \"");
    // Parts a and b with output o give copy /y "a" /b + "b" /b + " before the chop, copy /y "a" /b
    // + "b" after it, and copy /y "a" /b + "b" /b "o" at the end.
    line.chop(7);  // the last " /b + " and its opening quote
    line += QStringLiteral(" /b \"") + outputPath + QLatin1Char('"');
    return line;
}

void JoinParts(const QStringList& parts, const QString& outputPath) {
    FinalFile final(outputPath);
    // One 1 MiB buffer on the heap is reused for every part.
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (const QString& part : parts) {
        const ReadDescriptor in(part);
        if (in.fd < 0)
            throw Failure(QStringLiteral("Cannot open %1: %2").arg(part, SystemErrorText(errno)),
                          FailureNumber::FileNotFound);
        for (;;) {
            const ssize_t got = ::read(in.fd, buffer.get(), 1 << 20);
            // Interrupted reads retry and zero ends the part; each chunk read is written in full
            // before the next read.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(QStringLiteral("Cannot read %1: %2").arg(part, SystemErrorText(errno)));
            if (got == 0)
                break;
            WriteAll(final.descriptor(), buffer.get(), static_cast<size_t>(got), outputPath);
        }
    }
    // Reached only once every part was copied; with no parts at all, an empty file replaces the
    // output.
    final.commit();
}

}  // namespace tonalith
