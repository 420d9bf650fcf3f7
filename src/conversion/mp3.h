#pragma once
// MP3 encoding with the lame program, the join of chunk MP3 files, and the run's private
// working folder that holds the encoder and every intermediate file.

#include <QString>
#include <QStringList>

#include <functional>

namespace tonalith {

// The lame program on PATH. Throws Failure, in words that name the Debian package, when
// there is none.
QString FindEncoder();

// A private folder in TEMP (tonalith-XXXXXX, mode 0700) for one run. It and everything in it
// are removed when the object ends, and also when the program ends at once meanwhile.
class RunFolder {
public:
    // Throws Failure when the folder cannot be made.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& path() const { return m_path; }
    // path + "/" + name
    QString file(const QString& name) const;
    // Where the run's encoder lives: the file "lame" in the folder.
    QString encoder() const { return file(QStringLiteral("lame")); }
    // Links the program (a copy where links are refused) into the folder as "lame".
    void placeEncoder(const QString& program);
    // Removes the folder with everything in it; nothing happens the second time.
    void remove();

private:
    QString m_path;
    int m_cleanupTicket = 0;
};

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

// Encodes one WAV file with the encoder, run with exactly three arguments: -h, the WAV path and
// the MP3 path. tick is called on every poll of the wait. Failures are reported under the
// procedure's own name. Returns the encoder's exit code or the start-failure result.
int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick = {});

// The join line as JoinMP3.bat holds it: copy /y "P1" /b + "P2" ... /b "O" (no line ending).
QString JoinCommandLine(const QStringList& parts, const QString& outputPath);

// Writes the parts, byte for byte and in order, to the output path through a FinalFile.
// Throws Failure (a part missing, a full disk); the output is then left as it was.
void JoinParts(const QStringList& parts, const QString& outputPath);

}  // namespace tonalith
