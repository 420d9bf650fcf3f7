/*
 * Maps SheetReading to and from its stored name, and reads or writes the stored choice.
 */
#include "conversion/readingsetting.h"

#include "common/settings.h"

namespace tonalith {

QString SheetReadingName(SheetReading reading) {
    // Any value other than AsTable is named "rows", which SheetReadingNamed maps back to AsShown.
    return reading == SheetReading::AsTable ? QStringLiteral("table") : QStringLiteral("rows");
}

std::optional<SheetReading> SheetReadingNamed(const QString& name) {
    // Trimming and lowering first makes " Table " match "table".
    const QString wanted = name.trimmed().toLower();
    for (const SheetReading reading : {SheetReading::AsShown, SheetReading::AsTable})
        if (wanted == SheetReadingName(reading))
            return reading;
    return std::nullopt;
}

SheetReading StoredSheetReading() {
    return SheetReadingNamed(GetSetting(ReadingSetting)).value_or(SheetReading::AsShown);
}

void StoreSheetReading(SheetReading reading) { SaveSetting(ReadingSetting, SheetReadingName(reading)); }

}  // namespace tonalith
