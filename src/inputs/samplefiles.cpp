#include "samplefiles.h"

#include "inputs/filelisting.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tonalith {
namespace {

const QString SnapshotSetting = QStringLiteral("Snapshot");

// The user's copy of a recorded sample. A record made before the samples were copied names the
// program folder's file itself; that sample is loaded from the user's copy as well.
QString UserCopyOf(const QString& recorded) {
    if (FolderOf(recorded) == SamplesFolder() + QLatin1Char('/'))
        return UserSamplesFolder() + QLatin1Char('/') + FileNameOf(recorded);
    return recorded;
}

// Copies the installed sample into the user's Samples folder when its copy is missing. A copy the
// user has changed is kept as it is; a sample gone from the program folder too is left out.
void MakeUserCopy(const QString& copy) {
    if (PathExists(copy) || FolderOf(copy) != UserSamplesFolder() + QLatin1Char('/'))
        return;
    const QString installed = SamplesFolder() + QLatin1Char('/') + FileNameOf(copy);
    if (!IsOpenableFile(installed))
        return;
    QFile source(installed);
    // QFile::copy writes a temporary file beside the target and renames it, so a failed copy
    // leaves no half-written sample behind.
    if (!QDir().mkpath(UserSamplesFolder()) || !source.copy(copy))
        throw Failure(QStringLiteral("The sample file %1 cannot be copied to %2: %3")
                          .arg(installed, UserSamplesFolder(), source.errorString()),
                      FailureNumber::PermissionDenied);
    // The installed file may be read-only; the user's copy is theirs to change.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

QString SamplesFolder() { return CleanPath(ProgramFolder() + QStringLiteral("/Samples")); }

QString UserSamplesFolder() {
    return CleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Samples"));
}

void RecordSampleFiles() {
    const QString copies = UserSamplesFolder();
    QStringList paths;
    for (const QString& name : ListFiles(SamplesFolder(), QStringLiteral("*.*")))
        paths.append(copies + QLatin1Char('/') + name);
    SaveSetting(SnapshotSetting, ScrambleText(paths.join(QLatin1Char('|')), SnapshotKey));
}

void LoadSampleFiles(InputList& list) {
    const QString text = UnscrambleText(GetSetting(SnapshotSetting), SnapshotKey);
    if (!text.isEmpty()) {
        for (const QString& recorded : text.split(QLatin1Char('|'))) {
            const QString path = UserCopyOf(recorded);
            MakeUserCopy(path);
            if (PathExists(path) && !list.Contains(path))
                list.Append(path);
        }
    }
    if (askYesNo(QStringLiteral("Would you like this software to open the folder where these sample files are "
                                "stored (so that you can view them before working with them)?"))) {
        QDir().mkpath(UserSamplesFolder());  // an empty folder rather than an error about a missing one
        OpenOrTell(UserSamplesFolder() + QLatin1Char('/'));
    }
}

}  // namespace tonalith
