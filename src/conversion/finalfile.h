#pragma once
// The MP3 at its output path: written as a file without a name (or, where the file system has
// none, under a hidden name), and put in place only once complete, never over a file the
// program did not make.

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <set>
#include <utility>

namespace tonalith {

// The MP3s one run has put in place and the output folders it has tidied. A second workbook of
// the run that maps to the same MP3 gets a name of its own instead of replacing the first one's.
// Shared by every thread of a run.
class RunOutputs {
public:
    RunOutputs() = default;
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

private:
    friend class FinalFile;
    std::mutex m_mutex;
    std::set<QString> m_paths;
    std::set<std::pair<dev_t, ino_t>> m_files;  // also under another spelling of the name
    std::set<QString> m_tidiedFolders;
};

// "Book.mp3" numbered: "Book (2).mp3"; number 1 gives the path itself. A numbered name keeps to
// the file system's limit on a name's bytes (nameLimit; 0 asks the folder's file system): the
// stem is shortened, on a character boundary, to make room for the number.
QString NumberedOutputPath(const QString& outputPath, int number, long nameLimit = 0);

// Makes FinalFile act as on a file system without unnamed files (false), or as found (true).
void UseUnnamedFilesForTesting(bool use);

// Removes the hidden part files ".tonalith-PID-*.part" of processes that are gone from the
// folder (left by a program that was killed). Files of running processes stay.
void RemoveAbandonedParts(const QString& folder);

// A new, complete MP3 for the output path. The file is made in the output's folder: without a
// name (O_TMPFILE) where the file system allows it, else as a hidden part file that carries
// the process id. Without commit() (a failure, or the program ending at once) it disappears and
// nothing at the output changes. The first file of a run in a folder removes the abandoned part
// files there.
class FinalFile {
public:
    // Throws Failure when the output's folder takes no new file.
    FinalFile(const QString& outputPath, RunOutputs& outputs);
    ~FinalFile();
    FinalFile(const FinalFile&) = delete;
    FinalFile& operator=(const FinalFile&) = delete;

    // The path the file is meant for (before any numbering).
    const QString& outputPath() const { return m_output; }
    // The open descriptor, for writing the file in the program.
    int descriptor() const { return m_fd; }
    // Writes all of the bytes at the end of the file. Throws Failure.
    void write(const char* data, size_t size);
    // The hidden part file's path; empty for a file without a name.
    const QString& partPath() const { return m_part; }

    // Syncs the file to disk, closes it and puts it in place: at the output path when nothing is
    // there or what is there is an MP3 the program made in an earlier run from the same workbook
    // (its mark names the one this file's mark names); otherwise at the first "NAME (N).mp3" for
    // which that holds. Taking a free name is one step, so two programs never take the same.
    // Returns the path written. Throws Failure.
    QString commit();

private:
    enum class Placed { Done, Taken, Retry };
    Placed placeAt(const QString& path);
    Placed linkFresh(const QString& path);
    Placed replace(const QString& path, const struct stat& checked);
    QString hiddenName() const;
    void forgetPart();
    [[noreturn]] void fail(int error) const;

    QString m_output;
    RunOutputs& m_outputs;
    QString m_part;
    int m_fd = -1;
    int m_cleanupTicket = 0;
    QByteArray m_workbook;  // the workbook this file's mark names
};

}  // namespace tonalith
