#pragma once
// The real dialogs: Qt message boxes, input box, file dialogs and the desktop's opener.

#include "common/dialogs.h"

class QUrl;
class QWidget;

namespace tonalith {

class QtDialogs final : public Dialogs {
public:
    // parent: the window the dialogs belong to (may be set later).
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    bool messageWithAction(const QString& text, const QString& title, const QString& action) override;
    QStringList openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool multiple,
                          const QString& startFolder) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool openUrl(const QString& folderOrAddress) override;

private:
    QWidget* m_parent;
};

// Opens a folder or web address with the desktop's opener (xdg-open); false when it could not
// start or found nothing to open it with.
bool OpenWithDesktop(const QUrl& url);

// "\r\n" and a lone "\r" both become line breaks.
QString DisplayText(const QString& text);

}  // namespace tonalith
