// Where the results go: the two options, the folder text and its browse button.
#include "form1.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/trap.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace tonalith {

namespace {
// These small handlers have no error report of their own (the folder text stores every
// keystroke): a settings store that cannot be written leaves the choice working for this
// session, only not remembered.
void SaveQuietly(const QString& key, const QString& value) {
    try {
        SaveSetting(key, value);
    } catch (const Failure&) {}
}
}  // namespace

void Form1::outputOptionChosen() {
    SaveQuietly(QStringLiteral("Option1"), BoolToText(Option1->isChecked()));
    SaveQuietly(QStringLiteral("Option2"), BoolToText(Option2->isChecked()));
    Frame3->setEnabled(Option1->isChecked());
}

void Form1::outputFolderEdited() { SaveQuietly(QStringLiteral("Text1"), Text1->text()); }

void Form1::chooseOutputFolder() {
    // The "..." button's statements, by the numbers its error report shows.
    enum class ChooseFolderLine { Ask = 100, Remember = 104, ShowWithSlash = 106, Show = 108 };
    Trap trap(Literal::PushButton7_Click);
    QString chosen;
    trap.at(ChooseFolderLine::Ask, [&] {
        // The chooser starts at the folder the results go to now, so a small change is a small step.
        const QString current = ExpandHome(Text1->text());
        chosen = dialogs().chooseFolder(QStringLiteral("Please select folder:"),
                                        IsFolder(current) ? current : QDir::homePath());
    });
    if (chosen.isEmpty())
        return;  // cancelled: nothing changes
    bool endsWithSlash = false;
    trap.at(ChooseFolderLine::Remember, [&] {
        endsWithSlash = chosen.endsWith(QLatin1Char('/'));
        SaveSetting(QStringLiteral("LastFolderDot"), chosen);
    });
    // The folder text always ends with "/"; the root already does.
    if (!endsWithSlash)
        trap.at(ChooseFolderLine::ShowWithSlash, [&] { Text1->setText(chosen + QLatin1Char('/')); });
    else
        trap.at(ChooseFolderLine::Show, [&] { Text1->setText(chosen); });
}

}  // namespace tonalith
