#include "scripteddialogs.h"

#include <gtest/gtest.h>

namespace tonalith::testkit {
namespace {
const char* kindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::Message: return "message box";
    case DialogKind::Input: return "input box";
    case DialogKind::OpenFiles: return "open-files dialog";
    case DialogKind::ChooseFolder: return "folder browser";
    case DialogKind::OpenUrl: return "open folder or address";
    }
    return "dialog";
}
}  // namespace

ScriptedDialogs::ScriptedDialogs() {
    installDialogs(this);
    m_installed = true;
}

ScriptedDialogs::~ScriptedDialogs() {
    installDialogs(nullptr);
    for (const Expectation& e : m_queue)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " was never shown"
                      << (e.text ? ": " + e.text->toStdString() : std::string());
}

ScriptedDialogs& ScriptedDialogs::expectMessage(std::optional<QString> text, MessageAnswer answer) {
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(Expectation{DialogKind::Message, std::move(text), answer, {}, {}, {}, true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(std::optional<QString> answer, std::optional<QString> prompt) {
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(
        Expectation{DialogKind::Input, std::move(prompt), MessageAnswer::Ok, std::move(answer), {}, {}, true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFiles(QStringList files) {
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(
        Expectation{DialogKind::OpenFiles, std::nullopt, MessageAnswer::Ok, {}, std::move(files), {}, true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectChooseFolder(QString folder) {
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(
        Expectation{DialogKind::ChooseFolder, std::nullopt, MessageAnswer::Ok, {}, {}, std::move(folder), true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenUrl(std::optional<QString> target, bool opened) {
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(Expectation{DialogKind::OpenUrl, std::move(target), MessageAnswer::Ok, {}, {}, {}, opened});
    return *this;
}

QList<DialogRecord> ScriptedDialogs::records() const {
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QStringList ScriptedDialogs::messages() const {
    QMutexLocker lock(&m_mutex);
    QStringList texts;
    for (const DialogRecord& r : m_records)
        if (r.kind == DialogKind::Message)
            texts << r.text;
    return texts;
}

void ScriptedDialogs::clear() {
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}

int ScriptedDialogs::pending() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_queue.size());
}

std::optional<Expectation> ScriptedDialogs::take(const DialogRecord& record) {
    QMutexLocker lock(&m_mutex);
    m_records << record;
    if (m_queue.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(record.kind) << ": " << record.text.toStdString();
        return std::nullopt;
    }
    Expectation e = m_queue.front();
    m_queue.pop_front();
    if (e.kind != record.kind) {
        ADD_FAILURE() << "expected " << kindName(e.kind) << " but got " << kindName(record.kind) << ": "
                      << record.text.toStdString();
        return std::nullopt;
    }
    if (e.text && *e.text != record.text) {
        ADD_FAILURE() << kindName(record.kind) << " text differs\n  expected: " << e.text->toStdString()
                      << "\n  actual:   " << record.text.toStdString();
    }
    return e;
}

MessageAnswer ScriptedDialogs::message(const QString& text, const QString& title, MessageButtons buttons,
                                       MessageIcon icon) {
    const auto e = take({DialogKind::Message, title, text, buttons, icon});
    if (!e)
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    return e->answer;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title, const QString&) {
    const auto e = take({DialogKind::Input, title, prompt});
    return e ? e->inputAnswer : std::nullopt;
}

bool ScriptedDialogs::messageWithAction(const QString& text, const QString& title, const QString& action) {
    const auto e = take({DialogKind::Message, title, text, MessageButtons::Ok, MessageIcon::None, {}, -1, {}, action});
    return e && e->answer == MessageAnswer::Yes;
}

QStringList ScriptedDialogs::openFiles(const QString& title, const QStringList& filters, int selectedFilter, bool,
                                       const QString& startFolder) {
    const auto e = take({DialogKind::OpenFiles, title, title, MessageButtons::Ok, MessageIcon::None, filters,
                         selectedFilter, startFolder});
    return e ? e->files : QStringList();
}

QString ScriptedDialogs::chooseFolder(const QString& prompt, const QString& startFolder) {
    const auto e =
        take({DialogKind::ChooseFolder, prompt, prompt, MessageButtons::Ok, MessageIcon::None, {}, -1, startFolder});
    return e ? e->folder : QString();
}

bool ScriptedDialogs::openUrl(const QString& folderOrAddress) {
    const auto e = take({DialogKind::OpenUrl, QString(), folderOrAddress});
    return e ? e->opened : false;
}

}  // namespace tonalith::testkit
