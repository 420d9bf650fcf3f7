#pragma once
// Flite's English voices, as far as their libraries were found when the program was built and
// can still be found when the voices are listed. Flite speaks at the voice's own rate (8 or
// 16 kHz); the samples are resampled to 22,050 Hz as they are made.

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

// A Flite voice and the library it lives in.
struct FliteVoice {
    std::string key;
    std::string name;
    std::string language;
    std::string library;  // the library's run-time name, or its path
    std::string symbol;   // its register_ and unregister_ functions end in this
};

// The voices whose libraries were found when the program was built, in list order: the most
// natural voices first, so the default voice is a good one.
std::vector<FliteVoice> BuiltFliteVoices();

// Whether dlopen would find the library: a name with a "/" is its file; any other name is looked
// for where the dynamic loader looks (the program's RPATH and RUNPATH, LD_LIBRARY_PATH, the
// loader's cache and the system folders). A file found must be readable and built for this
// machine. The library is neither mapped nor relocated, which is what makes this cheap.
bool LibraryFound(const std::string& name);

class FliteBackend final : public SpeechBackend {
public:
    FliteBackend();
    // These voices instead of the built ones.
    explicit FliteBackend(std::vector<FliteVoice> voices);
    ~FliteBackend() override;

    QString key() const override { return QStringLiteral("flite"); }
    // The voices whose library can be found (LibraryFound): one that is gone is not offered.
    QList<VoiceToken> listVoices() override;
    void speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls, SampleSink& sink) override;
    // The words Flite says for the line, a space between them; words it cannot say are left out.
    std::string reading(const QString& voiceKey, const std::string& line, bool asIs) override;
    std::string handed(const QString& voiceKey, const std::string& line) override;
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
    const FliteVoice* findVoice(const QString& key) const;

    std::vector<FliteVoice> m_voices;
    std::map<QString, Loaded> m_loaded;
};

// Cuts a line into pieces Flite speaks as one utterance each: after each sentence mark followed
// by a space, after each tab (the end of a cell), and at the last space before maxBytes when a
// stretch runs longer (inside a word only when it has no space, never inside a UTF-8 character).
// Blank pieces are left out.
std::vector<std::string_view> FlitePieces(std::string_view line, size_t maxBytes = 400);

}  // namespace tonalith
