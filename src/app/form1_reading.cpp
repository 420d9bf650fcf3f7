// The reading choice: one check box on the top line of the Voice Used frame, right of its
// caption, so that the window keeps its shape. Like the save options it stays live during a
// run: the run took its reading at Start, and a change is stored for the next one.
#include "form1.h"

#include "common/dialogs.h"
#include "common/trap.h"
#include "conversion/readingsetting.h"

#include <QCheckBox>
#include <QGroupBox>

namespace tonalith {

void Form1::buildReadingChoice() {
    ReadingCheck = new QCheckBox(Frame2);
    ReadingCheck->setObjectName(QStringLiteral("ReadingCheck"));
    ReadingCheck->setText(QStringLiteral("Read sheet names and column headings"));
    // Over the frame's line, which would otherwise run through the caption.
    ReadingCheck->setAutoFillBackground(true);
    const QSize size = ReadingCheck->sizeHint();
    constexpr int rightMargin = 8;
    ReadingCheck->setGeometry(Frame2->width() - rightMargin - size.width(), 0, size.width(), size.height());
    ReadingCheck->setAccessibleName(ReadingCheck->text());
    ReadingCheck->setAccessibleDescription(
        QStringLiteral("Says each sheet's name before its rows, and reads each row of a table with the column "
                       "heading of every value"));
    ReadingCheck->setChecked(StoredSheetReading() == SheetReading::AsTable);
    connect(ReadingCheck, &QCheckBox::toggled, this, &Form1::readingChosen);
}

void Form1::readingChosen() {
    // A failing store must not take the program down from inside the box's event.
    try {
        StoreSheetReading(ReadingCheck->isChecked() ? SheetReading::AsTable : SheetReading::AsShown);
    } catch (...) {
        tell(CurrentFailureDescription());
    }
}

}  // namespace tonalith
