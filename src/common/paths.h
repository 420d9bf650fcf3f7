#pragma once
// Path and file operations shared by every part of the program. Paths use "/".

#include <QByteArray>
#include <QString>

namespace tonalith {

// True when the file or folder can be queried (stat succeeds); false for an empty path.
bool PathExists(const QString& path);
// True only when the path can be queried and is a folder.
bool IsFolder(const QString& path);
// The size of the file in bytes; 0 when it cannot be queried.
qint64 FileSizeOf(const QString& path);
// The part after the last "/", or the whole path when it has none.
QString FileNameOf(const QString& path);
// The part before the last ".", when that dot stands after the first character; else unchanged.
QString StripExtension(const QString& name);
// The path up to and including its last "/", or empty when it has none.
QString FolderOf(const QString& path);
// Linux has no short path forms: the path unchanged.
QString ShortPathOf(const QString& path);
// One left-to-right pass turns each "//" into "/"; a leading run of "/" becomes one "/".
QString CleanPath(const QString& path);
// A leading "~" alone or before "/" stands for the home folder, as in a shell; every other path
// (also "~name") is returned unchanged.
QString ExpandHome(const QString& path);
// A path given as a program argument, made full against the current folder and cleaned of
// "." and ".." parts; "file:" addresses are taken as their local paths.
QString CommandLinePath(const QByteArray& argument);
// Deletes a file, trying once more after making it writable; never reports anything.
// Yields to the event loop first when called on the window's thread.
void DeleteFileQuiet(const QString& path);
// Creates or replaces the file with the text and a line break ("\r\n"). Throws Failure.
void WriteTextFile(const QString& text, const QString& path);
// Creates or replaces the file with exactly these bytes. Throws Failure.
void WriteBytesFile(const QByteArray& bytes, const QString& path);

// The path in the file system's encoding, for POSIX calls: UTF-8, except that the stand-ins
// that PathFromNative makes for stray bytes become those bytes again.
QByteArray NativePath(const QString& path);
// A path or name as the file system gives it. Names need not be UTF-8 (a Latin-1 "café.csv"
// copied from an old disk): each byte that is not part of well-formed UTF-8 stands in the text
// as the unpaired surrogate U+DC80 + (byte - 0x80), so NativePath gives back the very bytes
// and such a file can still be opened, read and named.
QString PathFromNative(const QByteArray& native);
// A readable description of errno for messages.
QString SystemErrorText(int error);

}  // namespace tonalith
