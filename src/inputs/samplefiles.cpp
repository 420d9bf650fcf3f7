#include "samplefiles.h"

#include "inputs/filelisting.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/settings.h"

namespace tonalith {
namespace {
const QString SnapshotSetting = QStringLiteral("Snapshot");
}

QString SamplesFolder() { return CleanPath(ProgramFolder() + QStringLiteral("/Samples")); }

void RecordSampleFiles() {
    const QString folder = SamplesFolder();
    QStringList paths;
    for (const QString& name : ListFiles(folder, QStringLiteral("*.*")))
        paths.append(folder + QLatin1Char('/') + name);
    SaveSetting(SnapshotSetting, ScrambleText(paths.join(QLatin1Char('|')), SnapshotKey));
}

void LoadSampleFiles(InputList& list) {
    const QString text = UnscrambleText(GetSetting(SnapshotSetting), SnapshotKey);
    if (!text.isEmpty()) {
        for (const QString& path : text.split(QLatin1Char('|'))) {
            if (PathExists(path) && !list.Contains(path))
                list.Append(path);
        }
    }
    if (askYesNo(QStringLiteral("Would you like this software to open the folder where these sample files are "
                                "stored (so that you can view them before working with them)?")))
        dialogs().openUrl(SamplesFolder() + QLatin1Char('/'));  // the outcome is not reported
}

}  // namespace tonalith
