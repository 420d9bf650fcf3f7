#pragma once
// The reading choice as the settings keep it and the command line names it: "rows" (as the
// sheet shows it, the default) or "table".

#include "spreadsheet/sheetreading.h"

#include <QString>

#include <optional>

namespace tonalith {

inline const QString ReadingSetting = QStringLiteral("Reading");

QString SheetReadingName(SheetReading reading);
// The reading a name stands for, in any letter case; nullopt for any other text.
std::optional<SheetReading> SheetReadingNamed(const QString& name);

// The stored choice; the sheet as it shows when none is stored or the stored one is unknown.
SheetReading StoredSheetReading();
// Throws Failure when the store fails, as SaveSetting does.
void StoreSheetReading(SheetReading reading);

}  // namespace tonalith
