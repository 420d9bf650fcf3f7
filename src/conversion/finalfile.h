#pragma once
// The MP3 at its output path, written under a hidden name and put in place only once complete.

#include <QString>

namespace tonalith {

// A file that is to replace the output path only once it is complete: a new, uniquely named
// hidden file in the output's folder, renamed over the output by commit(). Without commit()
// (a failure, or the program ending at once) it is deleted and the output stays as it was.
class FinalFile {
public:
    // Throws Failure when the output's folder takes no new file.
    explicit FinalFile(const QString& outputPath);
    ~FinalFile();
    FinalFile(const FinalFile&) = delete;
    FinalFile& operator=(const FinalFile&) = delete;

    const QString& temporaryPath() const { return m_temporary; }
    // The open descriptor of the temporary file, for writing it in the program.
    int descriptor() const { return m_fd; }
    // Closes the temporary file and renames it over the output. Throws Failure.
    void commit();

private:
    void discard();

    QString m_output;
    QString m_temporary;
    int m_fd = -1;
    int m_cleanupTicket = 0;
    bool m_committed = false;
};

}  // namespace tonalith
