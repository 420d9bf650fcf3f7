#pragma once
// Everything the program asks or tells the user goes through this one interface: the
// window installs a real implementation, tests install a scripted one.

#include <QString>
#include <QStringList>
#include <optional>

namespace tonalith {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation };
enum class MessageAnswer { Ok, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box. Line breaks may be "\r\n" or a lone "\r".
    virtual MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                                  MessageIcon icon) = 0;
    // A one-line question; nullopt when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) = 0;
    // A message box with OK and one more button, captioned `action`; true when the user chose
    // that button. Where there is nobody to choose, the message is told and the answer is false.
    virtual bool messageWithAction(const QString& text, const QString& title, const QString& action);
    // Open-files dialog: full paths of the chosen files in the dialog's order, empty when cancelled.
    // filters are "Name (*.a *.b)" entries; the one at selectedFilter is preselected. The dialog
    // starts in startFolder (the home folder when that is empty).
    virtual QStringList openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool multiple,
                                  const QString& startFolder) = 0;
    // Folder browser: the chosen folder (no trailing "/" except for "/"), empty when cancelled.
    virtual QString chooseFolder(const QString& prompt, const QString& startFolder) = 0;
    // Opens a folder or a web address with the desktop's default handler; false on failure.
    virtual bool openUrl(const QString& folderOrAddress) = 0;
};

// The installed implementation. Safe to call from any thread: an implementation that must show
// widgets hands the call to the window's thread and waits for the answer.
Dialogs& dialogs();
void installDialogs(Dialogs* implementation);

// Shorthands for the common boxes, titled with the application title.
void tell(const QString& text);
bool askYesNo(const QString& text);

// Opens a folder (a path starting with "/") or a web address with the desktop's default handler.
// When nothing can open it, tells the user the path or address, so they can open it themselves.
void OpenOrTell(const QString& folderOrAddress);
// What OpenOrTell tells.
QString CannotOpenMessage(const QString& folderOrAddress);

}  // namespace tonalith
