#pragma once
// Dialogs for tests: every dialog is recorded; answers come from a queue of expectations, and
// a dialog that was not expected fails the test.

#include "common/dialogs.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace tonalith::testkit {

enum class DialogKind { Message, Input, OpenFiles, ChooseFolder, OpenUrl };

struct DialogRecord {
    DialogKind kind;
    QString title;
    QString text;  // message text, prompt, or the folder/address opened
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    QStringList filters{};  // OpenFiles: the filters offered, and the one preselected
    int selectedFilter = -1;
    QString startFolder{};  // OpenFiles and ChooseFolder: where the dialog starts
    QString action{};       // Message: the caption of its extra button, if it has one
};

struct Expectation {
    DialogKind kind;
    std::optional<QString> text;               // when set, the dialog's text must equal it
    MessageAnswer answer = MessageAnswer::Ok;  // Yes chooses a message's extra button
    std::optional<QString> inputAnswer;        // Input: nullopt means cancelled
    QStringList files;                         // OpenFiles
    QString folder;                            // ChooseFolder
    bool opened = true;                        // OpenUrl
};

class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;  // fails the test when expectations are left over

    ScriptedDialogs& expectMessage(std::optional<QString> text = std::nullopt,
                                   MessageAnswer answer = MessageAnswer::Ok);
    ScriptedDialogs& expectInput(std::optional<QString> answer, std::optional<QString> prompt = std::nullopt);
    ScriptedDialogs& expectOpenFiles(QStringList files);
    ScriptedDialogs& expectChooseFolder(QString folder);
    ScriptedDialogs& expectOpenUrl(std::optional<QString> target = std::nullopt, bool opened = true);

    QList<DialogRecord> records() const;
    QStringList messages() const;  // texts of the message boxes shown, in order
    void clear();
    // Leftover expectations, for tests that check them before the end.
    int pending() const;

    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    bool messageWithAction(const QString& text, const QString& title, const QString& action) override;
    QStringList openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool multiple,
                          const QString& startFolder) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool openUrl(const QString& folderOrAddress) override;

private:
    std::optional<Expectation> take(const DialogRecord& record);

    mutable QMutex m_mutex;
    std::deque<Expectation> m_queue;
    QList<DialogRecord> m_records;
    bool m_installed = false;
};

}  // namespace tonalith::testkit
