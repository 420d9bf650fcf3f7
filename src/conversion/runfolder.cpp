#include "conversion/runfolder.h"

#include "common/appinfo.h"
#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/paths.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tonalith {
namespace {

// Removes a folder of plain files. unlink never follows a link, so a link in the folder is
// removed, never what it points to. When the program ends at once, a stage may still be making
// files in the folder on another thread; so the folder is first moved into a new private folder
// beside it, after which every file made by its old path fails instead of keeping it alive.
void RemoveFlatFolder(const QByteArray& path) {
    QByteArray holder = path.left(path.lastIndexOf('/') + 1) + "tonalith-XXXXXX";
    QByteArray folder = path;
    if (::mkdtemp(holder.data())) {
        if (::rename(path.constData(), (holder + "/gone").constData()) == 0) {
            folder = holder + "/gone";
        } else {
            ::rmdir(holder.constData());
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
            if (::unlink(path.constData()) != 0 && errno == EISDIR)
                ::rmdir(path.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.constData());
    if (!holder.isEmpty())
        ::rmdir(holder.constData());
}

}  // namespace

RunFolder::RunFolder() {
    QByteArray pattern = NativePath(TempFolder() + QStringLiteral("/tonalith-XXXXXX"));
    // mkdtemp makes the folder with mode 0700: no other user can look in or plant a file.
    if (!::mkdtemp(pattern.data()))
        throw Failure(
            QStringLiteral("Cannot make a working folder in %1: %2").arg(TempFolder(), SystemErrorText(errno)),
            FailureNumber::PathNotFound);
    m_path = QFile::decodeName(pattern);
    m_cleanupTicket = AddEndCleanup([pattern] { RemoveFlatFolder(pattern); });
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
