#pragma once
// Flite's English voices, as far as their libraries were found when the program was built. Flite
// speaks at the voice's own rate (8 or 16 kHz); the samples are resampled to 22,050 Hz as they
// are made.

#include "speechbackend.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct cst_voice_struct;

namespace tonalith {

// A library opened at run time, closed with its owner.
class VoiceLibrary {
public:
    explicit VoiceLibrary(const char* name);
    ~VoiceLibrary();
    VoiceLibrary(const VoiceLibrary&) = delete;
    VoiceLibrary& operator=(const VoiceLibrary&) = delete;
    // Null when the library or the symbol is missing.
    void* symbol(const std::string& name) const;

private:
    void* m_handle;
};

class FliteBackend final : public SpeechBackend {
public:
    FliteBackend();
    ~FliteBackend() override;

    QString key() const override { return QStringLiteral("flite"); }
    QList<VoiceToken> listVoices() override;
    void speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls, SampleSink& sink) override;
    // The words Flite says for the line, a space between them; words it cannot say are left out.
    std::string reading(const QString& voiceKey, const std::string& line) override;
    // Flite's voices are English: they speak the Latin script (accented letters too) and the
    // script-neutral digits and signs, nothing of Cyrillic, Greek, Chinese and the like.
    bool speaksScript(const QString& voiceKey, QChar::Script script) const override;

private:
    struct Loaded {
        cst_voice_struct* voice;
        float normalStretch;  // the voice's own duration stretch: its normal speed
        std::unique_ptr<VoiceLibrary> library;
        void (*unregisterVoice)(cst_voice_struct*);
    };
    const Loaded& load(const QString& voiceKey);

    std::map<QString, Loaded> m_loaded;
};

// Cuts a line into pieces Flite speaks as one utterance each: after each sentence mark followed
// by a space, and at the last space before maxBytes when a stretch runs longer (inside a word only
// when it has no space, never inside a UTF-8 character). Blank pieces are left out.
std::vector<std::string_view> FlitePieces(std::string_view line, size_t maxBytes = 400);

}  // namespace tonalith
