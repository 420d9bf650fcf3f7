#include "app/form1.h"
#include "common/dialogs.h"
#include "common/settings.h"
#include "support/testenv.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

// Answers the folder browser and records how it was asked; any other dialog fails the test.
class FolderBrowser final : public Dialogs {
public:
    explicit FolderBrowser(QString answer) : m_answer(std::move(answer)) { installDialogs(this); }
    ~FolderBrowser() override { installDialogs(nullptr); }
    QString prompt, startFolder;
    int browsed = 0;

    QString chooseFolder(const QString& p, const QString& start) override {
        ++browsed;
        prompt = p;
        startFolder = start;
        return m_answer;
    }
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool) override { return {}; }
    bool openUrl(const QString&) override { return false; }

private:
    QString m_answer;
};

}  // namespace

TEST(OutputLocation, OptionsAreStoredAndEnableTheFolderControls) {
    testkit::ClearSettings();
    Form1 form;
    form.Option2->click();
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("True"));
    EXPECT_FALSE(form.Text1->isEnabled());
    EXPECT_FALSE(form.PushButton7->isEnabled());
    form.Option1->click();
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("False"));
    EXPECT_TRUE(form.Text1->isEnabled());
    EXPECT_TRUE(form.PushButton7->isEnabled());

    for (const QString& typed : {QStringLiteral("/"), QStringLiteral("/o"), QStringLiteral("/out")}) {
        form.Text1->setText(typed);
        EXPECT_EQ(GetSetting(QStringLiteral("Text1")), typed);
    }
}

TEST(OutputLocation, BrowsingForTheFolder) {
    struct Case {
        const char* name;
        const char* answer;
        const char* text;
        const char* dot;
    };
    const Case cases[] = {
        {"a folder gains its trailing slash", "/data/out", "/data/out/", "/data/out"},
        {"the root stays single", "/", "/", "/"},
        {"cancelled: nothing changes", "", "/before/", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::ClearSettings();
        SaveSetting(QStringLiteral("LastFolder"), QStringLiteral("/home/me/Workbooks"));
        Form1 form;
        form.Text1->setText(QStringLiteral("/before/"));
        FolderBrowser browser{QString::fromUtf8(c.answer)};
        form.PushButton7->click();
        EXPECT_EQ(browser.browsed, 1);
        EXPECT_EQ(browser.prompt, QStringLiteral("Please select folder:"));
        EXPECT_EQ(browser.startFolder, QStringLiteral("/home/me/Workbooks"));
        EXPECT_EQ(form.Text1->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QString::fromUtf8(c.text));
        EXPECT_EQ(GetSetting(QStringLiteral("LastFolderDot"), QStringLiteral("(none)")), QString::fromUtf8(c.dot));
        EXPECT_EQ(GetSetting(QStringLiteral("LastFolder")), QStringLiteral("/home/me/Workbooks"));
    }
}
