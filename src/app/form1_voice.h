#pragma once
// The window's side of the voice catalogue and the speech settings.

#include "voice/speak.h"

class QComboBox;

namespace tonalith {

class Form1;

// Fills the window's voice list from the speech engine and selects the stored choice; false,
// with the no-voices message unless quiet, on any failure. Filling itself stores nothing.
bool FillVoiceList(QComboBox* list, bool quiet);

// The voice, volume and rate chosen on the window, as every speech call reads them.
SpeechSettings CurrentSpeechSettings(const Form1& form);

}  // namespace tonalith
