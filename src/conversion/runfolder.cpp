#include "conversion/runfolder.h"

#include "common/appinfo.h"
#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/paths.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace tonalith {
namespace {

// The name a run folder's remains are moved under while they are removed: "being removed", so
// that whatever a removal cut short leaves is taken away by the next start, whoever owned it.
constexpr char RemovingPrefix[] = "tonalith-removing-";
constexpr int RemovingNameSize = sizeof(RemovingPrefix) - 1 + 6;

void (*g_removalStep)() = nullptr;

void Step() {
    if (g_removalStep)
        g_removalStep();
}

// Empties a folder and removes it, its owner file last, so that a removal cut short leaves a
// folder that still names its owner. unlink never follows a link, so a link in the folder is
// removed, never what it points to; folders inside are emptied the same way down to depth.
void EmptyAndRemove(const QByteArray& folder, int depth) {
    // A file whose making had begun before the folder was moved can still land in it after the
    // folder was read: the folder is then not empty, and is read again. Nothing new can begin.
    for (int pass = 0; pass < 3; ++pass) {
        QList<QByteArray> names;
        if (DIR* dir = ::opendir(folder.constData())) {
            while (dirent* entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != ".." && name != RunFolder::OwnerFileName)
                    names << name;
            }
            ::closedir(dir);
        }
        for (const QByteArray& name : names) {
            const QByteArray path = folder + '/' + name;
            Step();
            if (::unlink(path.constData()) != 0 && errno == EISDIR) {
                if (depth > 0)
                    EmptyAndRemove(path, depth - 1);
                else
                    ::rmdir(path.constData());
            }
        }
        Step();
        ::unlink((folder + '/' + RunFolder::OwnerFileName).constData());
        Step();
        if (::rmdir(folder.constData()) == 0 || errno != ENOTEMPTY)
            return;
    }
}

// Removes a run folder. It is first moved into a new private folder beside it whose name says
// that it is being removed: when the program ends at once, a stage may still be making files in
// the folder on another thread, and every file made by the old path then fails instead of
// keeping it alive; and a removal cut short at any point leaves only folders the next start
// removes.
void RemoveFlatFolder(const QByteArray& path) {
    QByteArray holder = path.left(path.lastIndexOf('/') + 1) + RemovingPrefix + "XXXXXX";
    Step();
    if (::mkdtemp(holder.data())) {
        Step();
        if (::rename(path.constData(), (holder + "/gone").constData()) == 0) {
            EmptyAndRemove(holder, 1);
            return;
        }
        ::rmdir(holder.constData());
    }
    EmptyAndRemove(path, 0);
}

// This process as the owner file records it: the process id and the process's start time in
// clock ticks since boot (field 22 of /proc/PID/stat), so that a later process that happens to
// get the same id is not taken for the owner. Empty when it cannot be read.
QByteArray ProcessIdentity(pid_t pid) {
    const int fd = ::open(("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return {};
    const QByteArray stat(buffer, got);
    // The command name in field 2 may hold spaces and parentheses; the fields after it do not.
    const qsizetype afterName = stat.lastIndexOf(')');
    if (afterName < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(afterName + 2).split(' ');
    if (fields.size() < 20)
        return {};
    return QByteArray::number(pid) + ' ' + fields[19];  // field 22 is the 20th after the name
}

// Reads a small file without following a link; empty when there is none.
QByteArray ReadSmallFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

// Whether the run folder at path belongs to a process that is gone. A folder that names no owner
// is only taken for abandoned when it is empty and has not changed for a minute: it was left
// between its making and the writing of its owner file.
bool Abandoned(const QByteArray& path, const struct stat& info) {
    QByteArray owner = ReadSmallFile(path + '/' + RunFolder::OwnerFileName);
    if (owner.isEmpty())  // a folder caught half-way through its removal keeps its owner one level down
        owner = ReadSmallFile(path + "/gone/" + RunFolder::OwnerFileName);
    if (owner.isEmpty())
        return ::time(nullptr) - info.st_mtime > 60 && ::rmdir(path.constData()) == 0;
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(owner.left(owner.indexOf(' ')).toInt(&ok));
    if (!ok || pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    if (!owner.contains(' '))
        return false;  // no start time recorded: a live process of that id may be the owner
    const QByteArray identity = ProcessIdentity(pid);
    return !identity.isEmpty() && identity != owner.trimmed();
}

}  // namespace

const char* const RunFolder::OwnerFileName = "owner";

void SetRemovalStepForTesting(void (*step)()) { g_removalStep = step; }

int RemoveAbandonedRunFolders() {
    const QByteArray temp = NativePath(TempFolder());
    DIR* dir = ::opendir(temp.constData());
    if (!dir)
        return 0;
    QList<QByteArray> abandoned;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const bool removing = name.startsWith(RemovingPrefix) && name.size() == RemovingNameSize;
        if (!removing && (!name.startsWith("tonalith-") || name.size() != 15))
            continue;
        const QByteArray path = temp + '/' + name;
        struct stat info {};
        // Only real folders of this user: never follow a link, never touch another's folder.
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (removing || Abandoned(path, info))
            abandoned << path;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray& path : abandoned) {
        // Remains of a removal cut short hold the run folder one level down, as "gone".
        EmptyAndRemove(path, 1);
        removed += ::access(path.constData(), F_OK) != 0 ? 1 : 0;
    }
    return removed;
}

RunFolder::RunFolder() {
    QByteArray pattern = NativePath(TempFolder() + QStringLiteral("/tonalith-XXXXXX"));
    // mkdtemp makes the folder with mode 0700: no other user can look in or plant a file.
    if (!::mkdtemp(pattern.data()))
        throw Failure(
            QStringLiteral("Cannot make a working folder in %1: %2").arg(TempFolder(), SystemErrorText(errno)),
            FailureNumber::PathNotFound);
    m_path = QFile::decodeName(pattern);
    m_cleanupTicket = AddEndCleanup([pattern] { RemoveFlatFolder(pattern); });
    QByteArray owner = ProcessIdentity(::getpid());
    if (owner.isEmpty())
        owner = QByteArray::number(::getpid());
    owner += '\n';
    const int fd =
        ::open((pattern + '/' + OwnerFileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        const bool written = ::write(fd, owner.constData(), owner.size()) == owner.size();
        ::close(fd);
        if (written)
            return;
    }
    const int error = errno;
    remove();
    throw Failure(QStringLiteral("Cannot make a working folder in %1: %2").arg(TempFolder(), SystemErrorText(error)),
                  FailureNumber::PathNotFound);
}

RunFolder::~RunFolder() { remove(); }

QString RunFolder::file(const QString& name) const { return m_path + QLatin1Char('/') + name; }

void RunFolder::placeEncoder(const QString& program) {
    const QByteArray target = NativePath(encoder());
    const QString source = QFileInfo(program).absoluteFilePath();
    if (::symlink(NativePath(source).constData(), target.constData()) == 0)
        return;
    if (!QFile::copy(source, encoder()))
        throw Failure(QStringLiteral("Cannot place the MP3 encoder in %1").arg(m_path),
                      FailureNumber::PermissionDenied);
    ::chmod(target.constData(), S_IRWXU);
}

void RunFolder::remove() {
    if (m_path.isEmpty())
        return;
    RemoveFlatFolder(NativePath(m_path));
    RemoveEndCleanup(m_cleanupTicket);
    m_path.clear();
}

}  // namespace tonalith
