#pragma once
// Filling a voice list with the installed voices and selecting the stored choice: the voice's
// name ("Combo1 Name") when it is still installed, else its position ("Combo1").

#include <QString>
#include <QStringList>

namespace tonalith {

// A list a voice catalogue fills: the window's drop-down list, or a plain list in tests.
class VoiceListSink {
public:
    virtual ~VoiceListSink() = default;
    // Removes every item; nothing is selected afterwards.
    virtual void clear() = 0;
    // Adds an item at the end without selecting it.
    virtual void addItem(const QString& text) = 0;
    virtual int count() const = 0;
    // Selects the item at the position; -1 selects nothing.
    virtual void setSelected(int position) = 0;
};

// Fills the list with the display names of the voices in the engine's order and selects the
// stored choice (StoredVoicePosition) when it is smaller than the number of voices. Failures are
// not reported one by one: any failure gives false, and the no-voices message unless quiet.
bool FillVoiceList(VoiceListSink& list, bool quiet);

// The settings key beside "Combo1" that holds the chosen voice's display name. The position alone
// would point at another voice once an update adds or removes a voice before it.
inline const QString VoiceNameSetting = QStringLiteral("Combo1 Name");

// The position of the stored choice in a list of voice names: the voice named under "Combo1
// Name" when the list has it (at the stored position when it stands there, else where it is
// first), otherwise the stored "Combo1" position, which may lie outside the list (nothing
// selected). Throws Failure when it comes to a stored position that cannot be read.
int StoredVoicePosition(const QStringList& names);

// Remembers the chosen position and the name of the voice there (empty when nothing is chosen).
void StoreVoiceChoice(int position, const QString& name);

inline const QString NoVoicesMessage = QStringLiteral(
    "No voices found. Install eSpeak NG or Flite voices with your system's package manager (for example the "
    "packages espeak-ng-data or flite), then start this software again.");

}  // namespace tonalith
