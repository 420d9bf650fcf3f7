#include "flitebackend.h"

#include "common/failure.h"
#include "resampler.h"
#include "spokentext.h"

#include <flite/flite.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace tonalith {
namespace {

// Each voice lives in a library of its own, opened when the voice is first spoken. Linked in,
// the three larger ones alone would cost every process at its start (the speech worker starts
// for every chunk) some 130,000 relocations, for voices most runs never use.
struct FliteVoice {
    const char* key;
    const char* name;
    const char* language;
    const char* library;  // the library's run-time name
    const char* symbol;   // its register_ and unregister_ functions end in this
};

// The list order: the most natural voices first, so the default voice is a good one.
const FliteVoice Voices[] = {
#ifdef TONALITH_FLITE_CMU_US_SLT
    {"slt", "Slt", "English (America), female", TONALITH_FLITE_CMU_US_SLT, "cmu_us_slt"},
#endif
#ifdef TONALITH_FLITE_CMU_US_RMS
    {"rms", "Rms", "English (America), male", TONALITH_FLITE_CMU_US_RMS, "cmu_us_rms"},
#endif
#ifdef TONALITH_FLITE_CMU_US_AWB
    {"awb", "Awb", "English (Scotland), male", TONALITH_FLITE_CMU_US_AWB, "cmu_us_awb"},
#endif
#ifdef TONALITH_FLITE_CMU_US_KAL16
    {"kal16", "Kal16", "English (America), male", TONALITH_FLITE_CMU_US_KAL16, "cmu_us_kal16"},
#endif
#ifdef TONALITH_FLITE_CMU_US_KAL
    {"kal", "Kal", "English (America), male", TONALITH_FLITE_CMU_US_KAL, "cmu_us_kal"},
#endif
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const FliteVoice* findVoice(const QString& key) {
    for (const FliteVoice* v = Voices; v->key; ++v)
        if (key == QLatin1String(v->key))
            return v;
    return nullptr;
}

struct WaveDeleter {
    void operator()(cst_wave* wave) const { delete_wave(wave); }
};

bool isSentenceMark(char c) { return c == '.' || c == '?' || c == '!' || c == ';'; }

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Start of the UTF-8 character at or before position.
size_t characterStart(std::string_view text, size_t position) {
    while (position > 0 && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
        --position;
    return position;
}

// Flite reads ASCII only: amounts in words, letters without their accents.
std::string SpokenLine(const std::string& line) { return FoldToAscii(SpokenAmounts(line, AmountForm::Words)); }

}  // namespace

std::vector<std::string_view> FlitePieces(std::string_view line, size_t maxBytes) {
    std::vector<std::string_view> pieces;
    auto keep = [&](std::string_view piece) {
        if (!isBlank(piece))
            pieces.push_back(piece);
    };
    while (!line.empty()) {
        size_t cut = line.size();
        const size_t window = std::min(line.size(), maxBytes);
        for (size_t i = 0; i + 1 < window; ++i) {
            if (isSentenceMark(line[i]) && line[i + 1] == ' ') {
                cut = i + 1;
                break;
            }
        }
        if (cut == line.size() && line.size() > maxBytes) {
            const size_t space = line.rfind(' ', maxBytes);
            cut = (space != std::string_view::npos && space > 0) ? space : characterStart(line, maxBytes);
            if (cut == 0)
                cut = maxBytes;
        }
        keep(line.substr(0, cut));
        line.remove_prefix(cut);
    }
    return pieces;
}

FliteBackend::FliteBackend() = default;

FliteBackend::~FliteBackend() {
    for (auto& [key, loaded] : m_loaded)
        if (loaded.unregisterVoice)
            loaded.unregisterVoice(loaded.voice);
}

VoiceLibrary::VoiceLibrary(const char* name)
    // Kept mapped after it is closed: Flite's shared tables may still point into it.
    : m_handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}

VoiceLibrary::~VoiceLibrary() {
    if (m_handle)
        ::dlclose(m_handle);
}

void* VoiceLibrary::symbol(const std::string& name) const {
    return m_handle ? ::dlsym(m_handle, name.c_str()) : nullptr;
}

QList<VoiceToken> FliteBackend::listVoices() {
    QList<VoiceToken> voices;
    for (const FliteVoice* v = Voices; v->key; ++v)
        voices.append({key() + QLatin1Char(':') + QLatin1String(v->key),
                       QStringLiteral("%1 - %2 - Flite").arg(QLatin1String(v->name), QLatin1String(v->language))});
    return voices;
}

const FliteBackend::Loaded& FliteBackend::load(const QString& voiceKey) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { flite_init(); });
    if (auto found = m_loaded.find(voiceKey); found != m_loaded.end())
        return found->second;
    const FliteVoice* v = findVoice(voiceKey);
    if (!v)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    auto library = std::make_unique<VoiceLibrary>(v->library);
    using Register = cst_voice* (*)(const char*);
    using Unregister = void (*)(cst_voice*);
    const auto registerVoice = reinterpret_cast<Register>(library->symbol(std::string("register_") + v->symbol));
    const auto unregisterVoice = reinterpret_cast<Unregister>(library->symbol(std::string("unregister_") + v->symbol));
    cst_voice* voice = registerVoice ? registerVoice(nullptr) : nullptr;
    if (!voice)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    const float stretch = flite_get_param_float(voice->features, "duration_stretch", 1.0f);
    return m_loaded.emplace(voiceKey, Loaded{voice, stretch > 0 ? stretch : 1.0f, std::move(library), unregisterVoice})
        .first->second;
}

void FliteBackend::speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls, SampleSink& sink) {
    const Loaded& loaded = load(voiceKey);
    cst_voice* voice = loaded.voice;
    // The voice's own stretch is its normal speed; the speed factor divides it.
    const float normalStretch = loaded.normalStretch;
    std::unique_ptr<Resampler> resampler;
    std::string line;
    std::string piece;
    while (lines.next(line)) {
        line = SpokenLine(line);
        for (const std::string_view part : FlitePieces(line)) {
            piece.assign(part);
            flite_feat_set_float(voice->features, "duration_stretch",
                                 static_cast<float>(normalStretch / SpeedFactor(controls.rate.load())));
            const std::unique_ptr<cst_wave, WaveDeleter> wave(flite_text_to_wave(piece.c_str(), voice));
            if (!wave)
                throw Failure(QStringLiteral("Flite could not speak the text"));
            if (wave->num_samples <= 0)
                continue;
            if (wave->sample_rate == SpeechSampleRate) {
                sink.write(wave->samples, static_cast<size_t>(wave->num_samples));
                continue;
            }
            if (!resampler || resampler->inputRate() != wave->sample_rate)
                resampler = std::make_unique<Resampler>(wave->sample_rate, SpeechSampleRate);
            resampler->process(wave->samples, static_cast<size_t>(wave->num_samples), sink);
        }
    }
    if (resampler)
        resampler->flush(sink);
}

std::string FliteBackend::reading(const QString& voiceKey, const std::string& line) {
    cst_voice* voice = load(voiceKey).voice;
    // Flite's synthesis up to the words and their phones, without the waveform.
    const cst_synth_module toWords[] = {
        {"tokenizer_func", default_tokenization},
        {"textanalysis_func", default_textanalysis},
        {"pos_tagger_func", nullptr},
        {"phrasing_func", default_phrasing},
        {"lexical_insertion_func", default_lexical_insertion},
        {nullptr, nullptr},
    };
    struct UtteranceDeleter {
        void operator()(cst_utterance* u) const { delete_utterance(u); }
    };
    std::string words;
    const std::string spoken = SpokenLine(line);
    for (const std::string_view part : FlitePieces(spoken)) {
        const std::string piece(part);
        const std::unique_ptr<cst_utterance, UtteranceDeleter> u(new_utterance());
        utt_set_input_text(u.get(), piece.c_str());
        utt_init(u.get(), voice);
        if (!apply_synth_method(u.get(), toWords))
            throw Failure(QStringLiteral("Flite could not read the text"));
        for (cst_item* w = relation_head(utt_relation(u.get(), "Word")); w; w = item_next(w)) {
            if (!item_daughter(item_as(w, "SylStructure")))
                continue;  // no syllables: a byte it cannot say
            if (!words.empty())
                words += ' ';
            words += item_feat_string(w, "name");
        }
    }
    return words;
}

bool FliteBackend::speaksScript(const QString&, QChar::Script script) const {
    return script == QChar::Script_Latin || script == QChar::Script_Common || script == QChar::Script_Inherited;
}

}  // namespace tonalith
