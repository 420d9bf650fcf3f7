#pragma once
// Routines the start-up sequence uses: the desktop folder, the TEMP folder test and reading a
// small file back whole.

#include <QString>

namespace tonalith {

// The location of a special folder (0: the user's desktop); empty when there is none.
QString SpecialFolderPath(int folderId);
// The desktop folder followed by "/". Where the desktop folder does not exist (a fresh account,
// a desktop without one), the home folder followed by "/", so the first run has a folder to
// save into. Throws Failure when neither has a location.
QString DesktopFolderPath();
// Writes, reads back and deletes a test file in TEMP; on any trouble shows the TEMP warning.
// Returns whether the test passed.
bool CheckTempFolder();
// The TEMP warning's text for a TEMP folder path.
QString TempFolderWarning(const QString& tempFolder);
// The whole file as text: empty when missing, "empty file" when it has no bytes, UTF-16 when
// it starts with a byte-order mark (first byte 255 or 254), UTF-8 otherwise.
QString ReadWholeFile(const QString& path);

}  // namespace tonalith
