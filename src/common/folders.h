#pragma once
// Output folders: made when missing, and tried before any work is put into them.

#include <QString>

namespace tonalith {

// Makes the folder and every missing folder above it, as mkdir -p does. Throws Failure with the
// system's reason when one of them cannot be made (or a part of the path is a file).
void MakeFolderPath(const QString& folder);

// Whether a new file can be made in the folder: tried by making a file there and removing it at
// once, which also tells the truth for the super-user and for read-only file systems, where
// permission bits do not. On false, *reason gets the system's words.
bool FolderTakesNewFiles(const QString& folder, QString* reason);

}  // namespace tonalith
