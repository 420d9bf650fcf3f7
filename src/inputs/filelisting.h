#pragma once
// Folder operations shared by the ways of adding files, the sample files and the output
// folder button: the folder browser, the file listing and the file tests.
//
// The listing touches no widget: the window runs it on a worker thread.

#include <QString>
#include <QStringList>

namespace tonalith {

// File attribute bits as the program tests them. On Linux: hidden = the name starts with ".",
// read-only = the user may not write it, archive = every regular file; system and alias are
// never set.
namespace Attribute {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int Alias = 1024;
}  // namespace Attribute

// The attributes of a file or folder. Throws Failure "File not found" (53) when the path
// cannot be queried.
int AttributesOf(const QString& path);

// The folder the user chose (no trailing "/" except for "/"), or empty when cancelled.
QString BrowseForFolder(const QString& prompt, const QString& startFolder);

// The names of the openable files in folder that match pattern ("*" any run, "?" one
// character, letter case ignored, "*.*" every name), hidden files included, in name order.
// A folder that cannot be listed gives no names.
QStringList ListFiles(const QString& folder, const QString& pattern);

// True when pattern matches the whole name, with the rules of ListFiles.
bool MatchesPattern(const QString& name, const QString& pattern);

// True when the path exists and is not a folder.
bool IsOpenableFile(const QString& path);

// True when a folder name has a character that the walk does not follow: a control code
// (below 32 or 127 to 159) or "?". Every other character, in any script, is fine.
bool HasOddCharacters(const QString& name);

}  // namespace tonalith
