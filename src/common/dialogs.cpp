#include "dialogs.h"

#include "appinfo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tonalith {
namespace {

// Used only until the program installs its own: it shows nothing and answers "no".
class NoDialogs final : public Dialogs {
public:
    MessageAnswer message(const QString& text, const QString&, MessageButtons buttons, MessageIcon) override {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }
};

NoDialogs g_noDialogs;
std::atomic<Dialogs*> g_dialogs{&g_noDialogs};

}  // namespace

bool Dialogs::messageWithAction(const QString& text, const QString& title, const QString&) {
    message(text, title, MessageButtons::Ok, MessageIcon::None);
    return false;
}

Dialogs& dialogs() { return *g_dialogs.load(); }

void installDialogs(Dialogs* implementation) { g_dialogs.store(implementation ? implementation : &g_noDialogs); }

void tell(const QString& text) { dialogs().message(text, ApplicationTitle(), MessageButtons::Ok, MessageIcon::None); }

bool askYesNo(const QString& text) {
    return dialogs().message(text, ApplicationTitle(), MessageButtons::YesNo, MessageIcon::None) == MessageAnswer::Yes;
}

QString CannotOpenMessage(const QString& folderOrAddress) {
    const bool folder = folderOrAddress.startsWith(QLatin1Char('/'));
    return (folder ? QStringLiteral("No program was found to open this folder. You can open it yourself:")
                   : QStringLiteral("No program was found to open this web address. You can open it in your web "
                                    "browser:")) +
           QStringLiteral("\r\n\r\n") + folderOrAddress;
}

void OpenOrTell(const QString& folderOrAddress) {
    // A desktop without a file manager or web browser would otherwise do nothing at all.
    if (!dialogs().openUrl(folderOrAddress))
        tell(CannotOpenMessage(folderOrAddress));
}

}  // namespace tonalith
