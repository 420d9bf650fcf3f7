#include "flitebackend.h"

#include "common/failure.h"
#include "resampler.h"
#include "spokentext.h"

#include <flite/flite.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace tonalith {
namespace {

// The loader's cache as ldconfig writes it (glibc's "1.1" format, alone or after the old one):
// a header, then entries that give a library's name and its path as offsets from the header.
struct CacheHeader {
    char magic[20];
    uint32_t entries;
    uint32_t stringBytes;
    uint32_t unused[5];  // flags, the extensions' offset, room for more
};
struct CacheEntry {
    int32_t flags;
    uint32_t name;
    uint32_t path;
    uint32_t osVersion;
    uint64_t hardwareCapabilities;
};
static_assert(sizeof(CacheHeader) == 48 && sizeof(CacheEntry) == 24);

// The paths the loader's cache holds for a library name.
std::vector<std::string> CachedPaths(const std::string& name) {
    std::ifstream file("/etc/ld.so.cache", std::ios::binary | std::ios::ate);
    std::string cache(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    if (!file.read(cache.data(), static_cast<std::streamsize>(cache.size())))
        cache.clear();
    const size_t start = cache.find("glibc-ld.so.cache1.1");
    std::vector<std::string> paths;
    if (start == std::string::npos || cache.size() - start < sizeof(CacheHeader))
        return paths;
    const std::string_view table = std::string_view(cache).substr(start);
    const auto text = [&](uint32_t offset) {
        return offset < table.size() ? table.substr(offset, table.find('\0', offset) - offset) : std::string_view();
    };
    CacheHeader header{};
    std::memcpy(&header, table.data(), sizeof header);
    for (size_t i = 0; i < header.entries; ++i) {
        const size_t at = sizeof(CacheHeader) + i * sizeof(CacheEntry);
        if (at + sizeof(CacheEntry) > table.size())
            break;
        CacheEntry entry{};
        std::memcpy(&entry, table.data() + at, sizeof entry);
        if (text(entry.name) == name)
            paths.emplace_back(text(entry.path));
    }
    return paths;
}

// The folders dlopen searches for a library named without a folder, less the cache.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    if (!program)
        return folders;
    Dl_serinfo size{};
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (::dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    ::dlclose(program);
    return folders;
}

// Whether the file is a readable library for this machine: the class, byte order and machine of
// its ELF header are those of Flite's own library, already loaded. The loader passes over any
// other file of the name and goes on looking.
bool IsLibraryForThisMachine(const std::string& path) {
    Dl_info flite{};
    if (::dladdr(reinterpret_cast<void*>(&flite_init), &flite) == 0 || !flite.dli_fbase)
        return false;
    ElfW(Ehdr) ours{};
    std::memcpy(&ours, flite.dli_fbase, sizeof ours);
    ElfW(Ehdr) theirs{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&theirs), sizeof theirs))
        return false;
    return std::memcmp(theirs.e_ident, ELFMAG, SELFMAG) == 0 && theirs.e_ident[EI_CLASS] == ours.e_ident[EI_CLASS] &&
           theirs.e_ident[EI_DATA] == ours.e_ident[EI_DATA] && theirs.e_machine == ours.e_machine &&
           theirs.e_type == ET_DYN;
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
            // A tab ends a cell: a piece of its own pauses after it, which a comma would too,
            // but Flite reads a number before a comma digit by digit ("250," as "two five zero").
            if ((isSentenceMark(line[i]) && line[i + 1] == ' ') || line[i] == '\t') {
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

std::vector<FliteVoice> BuiltFliteVoices() {
    // Each voice lives in a library of its own, opened when the voice is first spoken. Linked in,
    // the three larger ones alone would cost every process at its start (the speech worker starts
    // for every chunk) some 130,000 relocations, for voices most runs never use.
    return {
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
    };
}

bool LibraryFound(const std::string& name) {
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos)
        return IsLibraryForThisMachine(name);
    std::vector<std::string> candidates = CachedPaths(name);
    for (const std::string& folder : SearchFolders())
        candidates.push_back(folder + '/' + name);
    return std::any_of(candidates.begin(), candidates.end(), IsLibraryForThisMachine);
}

FliteBackend::FliteBackend() : FliteBackend(BuiltFliteVoices()) {}

FliteBackend::FliteBackend(std::vector<FliteVoice> voices) : m_voices(std::move(voices)) {}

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
    // Opening each library to see that it opens would cost every listing (the window's start, the
    // command line's voices) some 100 ms of relocations; finding the files costs a fraction of one.
    QList<VoiceToken> voices;
    for (const FliteVoice& v : m_voices)
        if (LibraryFound(v.library))
            voices.append({key() + QLatin1Char(':') + QString::fromStdString(v.key),
                           QStringLiteral("%1 - %2 - Flite")
                               .arg(QString::fromStdString(v.name), QString::fromStdString(v.language))});
    return voices;
}

const FliteVoice* FliteBackend::findVoice(const QString& key) const {
    for (const FliteVoice& v : m_voices)
        if (key == QString::fromStdString(v.key))
            return &v;
    return nullptr;
}

const FliteBackend::Loaded& FliteBackend::load(const QString& voiceKey) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { flite_init(); });
    if (auto found = m_loaded.find(voiceKey); found != m_loaded.end())
        return found->second;
    const FliteVoice* v = findVoice(voiceKey);
    if (!v)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    auto library = std::make_unique<VoiceLibrary>(v->library.c_str());
    using Register = cst_voice* (*)(const char*);
    using Unregister = void (*)(cst_voice*);
    const auto registerVoice = reinterpret_cast<Register>(library->symbol("register_" + v->symbol));
    const auto unregisterVoice = reinterpret_cast<Unregister>(library->symbol("unregister_" + v->symbol));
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

std::string FliteBackend::handed(const QString&, const std::string& line) { return SpokenLine(line); }

std::string FliteBackend::reading(const QString& voiceKey, const std::string& line, bool asIs) {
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
    bool pause = false;
    const std::string spoken = asIs ? line : SpokenLine(line);
    for (const std::string_view part : FlitePieces(spoken)) {
        const std::string piece(part);
        const std::unique_ptr<cst_utterance, UtteranceDeleter> u(new_utterance());
        utt_set_input_text(u.get(), piece.c_str());
        utt_init(u.get(), voice);
        if (!apply_synth_method(u.get(), toWords))
            throw Failure(QStringLiteral("Flite could not read the text"));
        // A phrase ends in a pause, and so does each piece, which is spoken on its own.
        for (cst_item* phrase = relation_head(utt_relation(u.get(), "Phrase")); phrase; phrase = item_next(phrase)) {
            pause = pause || !words.empty();
            for (cst_item* w = item_daughter(phrase); w; w = item_next(w)) {
                if (!item_daughter(item_as(w, "SylStructure")))
                    continue;  // no syllables: a byte it cannot say
                if (pause) {
                    words += ' ';
                    words += ReadingPause;
                    pause = false;
                }
                if (!words.empty())
                    words += ' ';
                words += item_feat_string(w, "name");
            }
        }
    }
    return words;
}

bool FliteBackend::speaksScript(const QString&, QChar::Script script) const {
    return script == QChar::Script_Latin || script == QChar::Script_Common || script == QChar::Script_Inherited;
}

}  // namespace tonalith
