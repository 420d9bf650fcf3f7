#pragma once
// The run's private working folder in TEMP: it holds the encoder and every intermediate file.

#include <QString>

namespace tonalith {

// A private folder in TEMP (tonalith-XXXXXX, mode 0700) for one run. It and everything in it
// are removed when the object ends, and also when the program ends at once meanwhile. It names
// its owner in the file "owner" (process id and start time), so that a folder left by a program
// that was killed outright can be told from one in use and removed later.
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

    // The name of the file in each run folder that names the process owning it.
    static const char* const OwnerFileName;

private:
    QString m_path;
    int m_cleanupTicket = 0;
};

// Removes the run folders in TEMP whose owning process has ended without removing them (killed
// outright): only this user's own folders, and only those whose owner is known to be gone, or
// whose removal had begun when it was cut short. Never reports anything; returns how many were
// removed.
int RemoveAbandonedRunFolders();

// Calls step before each change a run folder's removal makes, so that a test can end the
// process at every point of it; nullptr for none.
void SetRemovalStepForTesting(void (*step)());

}  // namespace tonalith
