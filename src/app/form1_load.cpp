// The start-up sequence: runs once when the window is created, before it is first shown.
#include "form1.h"

#include "form1_voice.h"
#include "skin.h"

#include "common/appinfo.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/startupchecks.h"
#include "common/trap.h"
#include "conversion/extraction.h"
#include "conversion/runfolder.h"
#include "inputs/samplefiles.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

namespace tonalith {
namespace {

constexpr int ListColumnTwips = 7000;

// Setting a slider outside its range fails, as the original control refuses such a value.
void setSliderValue(QSlider* slider, int value) {
    if (value < slider->minimum() || value > slider->maximum())
        throw Failure(QStringLiteral("Invalid property value"), FailureNumber::InvalidPropertyValue);
    slider->setValue(value);
}

// Selects or clears an option button; returns whether it became selected by this call.
bool setOption(QRadioButton* option, bool selected) {
    const bool was = option->isChecked();
    if (selected == was)
        return false;
    if (!selected) {
        // A button of an exclusive group cannot be cleared directly.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
        return false;
    }
    option->setChecked(true);
    return true;
}

bool sampleRecordMissing() { return GetSetting(QStringLiteral("Snapshot"), QString()).isEmpty(); }

}  // namespace

bool Form1::startUp() {
    // The start-up sequence's statements, by the numbers its error report shows.
    enum class StartLine {
        Skin = 100,
        HasHandCursor = 102,
        LoadHandCursor = 104,
        RecordSamples = 108,
        RecordSamplesAgain = 128,
        Title = 130,
        Voices = 132,
        Volume = 134,
        Rate = 136,
        VolumeLabel = 138,
        RateLabel = 140,
        OutputFolder = 142,
        ListColumn = 144,
        ListColumnWidth = 146,
        SaveToFolder = 148,
        SaveBesideWorkbook = 150,
        ReadSaveOption = 152,
        EnableFolder = 154,
        DisableFolder = 156,
        Checks = 158,
    };
    Trap trap(Literal::Form_Load);
    trap.at(StartLine::Skin, [&] { ApplySkin(*this); });
    const QString handCursor = ProgramFolder() + QStringLiteral("/HAND-M.CUR");
    if (trap.value(StartLine::HasHandCursor, false, [&] { return PathExists(handCursor); })) {
        trap.at(StartLine::LoadHandCursor, [&] {
            QPixmap picture;
            if (!picture.load(handCursor, "PNG"))
                throw Failure(QStringLiteral("Invalid picture"), 481);
            setCustomPointer(QCursor(picture, 6, 0));  // the fingertip
        });
    }
    trap.at(StartLine::RecordSamples, [&] {
        if (sampleRecordMissing())
            RecordSampleFiles();
    });
    trap.at(StartLine::RecordSamplesAgain, [&] {
        if (sampleRecordMissing())
            RecordSampleFiles();
    });
    trap.at(StartLine::Title, [&] {
        setWindowTitle(ProductName);
        setWindowIcon(QIcon(QStringLiteral(":/tonalith/tonalith.png")));
        SetApplicationTitle();
    });
    bool voicesListed = true;
    trap.at(StartLine::Voices, [&] { voicesListed = FillVoiceList(Combo1, false); });
    if (!voicesListed)
        return false;  // the no-voices message has been shown; the program ends

    // A stored position that cannot be set is reported; the slider then takes its default rather
    // than staying at the control's own zero (a silent volume, for one).
    if (!trap.at(StartLine::Volume,
                 [&] { setSliderValue(Slider1, TextToInt(GetSetting(QStringLiteral("Volume Level"), 100))); }))
        Slider1->setValue(100);
    if (!trap.at(StartLine::Rate,
                 [&] { setSliderValue(Slider2, TextToInt(GetSetting(QStringLiteral("Speech Rate"), -3))); }))
        Slider2->setValue(-3);
    trap.at(StartLine::VolumeLabel,
            [&] { lblVolume->setText(QStringLiteral("Volume Level = ") + QString::number(Slider1->value())); });
    trap.at(StartLine::RateLabel,
            [&] { lblSpeed->setText(QStringLiteral("Speech Rate = ") + QString::number(Slider2->value())); });
    trap.at(StartLine::OutputFolder, [&] {
        const QString desktop = DesktopFolderPath();  // the default is formed before the store is read
        Text1->setText(GetSetting(QStringLiteral("Text1"), desktop));
    });
    trap.at(StartLine::ListColumn, [&] {
        ListView1->setColumnCount(1);
        ListView1->setHeaderLabels({QStringLiteral(" Excel File(s)")});
    });
    trap.at(StartLine::ListColumnWidth,
            [&] { ListView1->setColumnWidth(0, (ListColumnTwips + 7) / 15); });  // 466.7 pixels
    trap.at(StartLine::SaveToFolder, [&] {
        if (setOption(Option1, TextToBool(GetSetting(QStringLiteral("Option1"), 1))))
            outputOptionChosen();
    });
    trap.at(StartLine::SaveBesideWorkbook, [&] {
        if (setOption(Option2, TextToBool(GetSetting(QStringLiteral("Option2"), 0))))
            outputOptionChosen();
    });
    const bool option1 = trap.value(StartLine::ReadSaveOption, true, [&] { return Option1->isChecked(); });
    if (option1)
        trap.at(StartLine::EnableFolder, [&] { Frame3->setEnabled(true); });
    else
        trap.at(StartLine::DisableFolder, [&] { Frame3->setEnabled(false); });
    trap.at(StartLine::Checks, [&] {
        CheckExcelInstalled();  // ends the program when the spreadsheet engine cannot be created
        CheckTempFolder();
    });
    // Working folders of earlier runs that were killed outright go now; nothing to tell.
    RemoveAbandonedRunFolders();
    return true;
}

}  // namespace tonalith
