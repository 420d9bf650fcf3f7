#pragma once
// Dialogs that answer every message with OK, and first let the test look at the window as it is
// while the message is shown. Installed for their lifetime.

#include "common/dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tonalith::testkit {

class WatchingDialogs final : public Dialogs {
public:
    explicit WatchingDialogs(std::function<void()> look) : m_look(std::move(look)) { installDialogs(this); }
    ~WatchingDialogs() override { installDialogs(nullptr); }
    QStringList messages;

    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        messages << text;
        m_look();
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }

private:
    std::function<void()> m_look;
};

}  // namespace tonalith::testkit
