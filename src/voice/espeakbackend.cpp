#include "espeakbackend.h"

#include <QtGlobal>

#include "common/failure.h"
#include "spokentext.h"

#include <QtGlobal>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace tonalith {
namespace {

// espeak-ng hands its audio to one global callback; the synthesis in progress (there is only
// ever one, under the engine's lock) says where it goes.
struct Delivery {
    SampleSink* sink = nullptr;
    std::exception_ptr failure;
};
Delivery g_delivery;

int deliver(short* samples, int count, espeak_EVENT*) {
    if (!samples || count <= 0 || !g_delivery.sink)
        return 0;
    try {
        g_delivery.sink->write(samples, static_cast<size_t>(count));
        return 0;
    } catch (...) {
        g_delivery.failure = std::current_exception();
        return 1;  // stops the synthesis
    }
}

// Text is handed over in batches of whole lines, so a long chunk never sits in memory twice.
constexpr size_t BatchBytes = 64 * 1024;
// espeak-ng ends a clause at every line shorter than this: so at every line.
constexpr int ClauseLineLength = 1000000000;

QString statusText(espeak_ng_STATUS status) {
    char message[512] = {};
    espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
    return QString::fromUtf8(message);
}

}  // namespace

int EspeakWordsPerMinute(int rate) {
    const int wpm = static_cast<int>(std::lround(espeakRATE_NORMAL * SpeedFactor(rate)));
    return std::max(wpm, espeakRATE_MINIMUM);
}

EspeakBackend::~EspeakBackend() {
    if (m_state == State::Ready)
        espeak_ng_Terminate();
}

bool EspeakBackend::ensureStarted() {
    if (m_state != State::Unstarted)
        return m_state == State::Ready;
    m_state = State::Unavailable;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (context)
        espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK)
        return false;
    // eSpeak NG opens an audio device of its own here even for synchronous output, which this
    // program never plays through (speaking aloud has its own output): that connects to the
    // sound server, and without one leaves a pulse-* folder in TEMP. Naming a server that does
    // not exist makes the attempt fail at once, with no server started and no folder made; a
    // server the environment names is set aside meanwhile, as it is not to be reached either.
    const bool serverNamed = qEnvironmentVariableIsSet("PULSE_SERVER");
    const QByteArray namedServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tonalith-no-audio");
    const espeak_ng_STATUS output = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (serverNamed)
        qputenv("PULSE_SERVER", namedServer);
    else
        qunsetenv("PULSE_SERVER");
    if (output != ENS_OK)
        return false;
    espeak_SetSynthCallback(deliver);
    m_state = State::Ready;
    return true;
}

QList<VoiceToken> EspeakBackend::listVoices() {
    QList<VoiceToken> voices;
    if (!ensureStarted())
        return voices;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE* v = *list;
        if (!v->identifier || !v->name)
            continue;
        // languages: a priority byte, then the language name.
        const QString language = v->languages && v->languages[0] ? QString::fromUtf8(v->languages + 1) : QString();
        voices.append({key() + QLatin1Char(':') + QString::fromUtf8(v->identifier),
                       QStringLiteral("%1 - %2 - eSpeak NG").arg(QString::fromUtf8(v->name), language)});
    }
    return voices;
}

void EspeakBackend::useVoice(const QString& voiceKey) {
    if (!ensureStarted() || espeak_ng_SetVoiceByName(voiceKey.toUtf8().constData()) != ENS_OK)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    espeak_ng_SetParameter(espeakLINELENGTH, ClauseLineLength, 0);
}

std::string EspeakBackend::spokenLine(const std::string& line) {
    // English voices read the amounts' words best (the plural of the currency, cents); any other
    // language has its own words for the signs, which espeak-ng knows and the English words
    // would be mispronounced as.
    const espeak_VOICE* voice = espeak_GetCurrentVoice();
    std::string_view language = voice && voice->languages ? voice->languages : "";
    // The list starts with the first language's priority byte, then its name ("\2en-gb").
    if (!language.empty())
        language.remove_prefix(1);
    const bool english = language.starts_with("en") && (language.size() == 2 || language[2] == '-');
    // The language's number form; its minus word costs ICU's rules, so it is kept per language.
    static std::string signsLanguageName;
    static SignsLanguage signsLanguage;
    if (!english && language != signsLanguageName) {
        signsLanguageName = language;
        const NumberForm& form = NumberFormFor(language);
        signsLanguage = {form.decimal, form.minus,
                         form.minus == Minus::Word ? MinusWord(std::string(language)) : std::string()};
    }
    std::string spoken = SpokenAmounts(line, english ? AmountForm::Words : AmountForm::Signs, signsLanguage);
    // A zero byte would end the text early.
    std::replace(spoken.begin(), spoken.end(), '\0', ' ');
    // Between two cells a comma and a space: a clause break (about 0.2 s at the normal rate,
    // shorter than the one at a line's end) that no language's voice reads as a decimal sign or
    // a group separator.
    std::string clauses;
    clauses.reserve(spoken.size() + 16);
    for (const char c : spoken) {
        if (c == '\t')
            clauses += ", ";
        else
            clauses += c;
    }
    return clauses;
}

std::string EspeakBackend::handed(const QString& voiceKey, const std::string& line) {
    useVoice(voiceKey);
    return spokenLine(line);
}

std::string EspeakBackend::reading(const QString& voiceKey, const std::string& line, bool asIs) {
    useVoice(voiceKey);
    const std::string text = asIs ? line : spokenLine(line);
    std::string phonemes;
    // One clause per call; the cursor moves on, and becomes null at the end.
    const void* cursor = text.c_str();
    while (cursor) {
        const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, 0);
        if (!clause)
            break;
        // Each call reads one clause, and the voice pauses at a clause's end.
        if (!phonemes.empty()) {
            phonemes += ' ';
            phonemes += ReadingPause;
            phonemes += ' ';
        }
        phonemes += clause;
    }
    return phonemes;
}

void EspeakBackend::speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls,
                          SampleSink& sink) {
    useVoice(voiceKey);

    // espeak-ng's state is global: the engine's lock lets one synthesis in at a time.
    Q_ASSERT(!g_delivery.sink);
    g_delivery = Delivery{&sink, nullptr};
    struct Reset {
        ~Reset() { g_delivery = Delivery{}; }
    } reset;

    auto synthesize = [&](std::string& batch) {
        espeak_ng_SetParameter(espeakRATE, EspeakWordsPerMinute(controls.rate.load()), 0);
        const espeak_ng_STATUS status = espeak_ng_Synthesize(batch.c_str(), batch.size() + 1, 0, POS_CHARACTER, 0,
                                                             espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
        if (g_delivery.failure)
            std::rethrow_exception(g_delivery.failure);
        if (status != ENS_OK)
            throw Failure(QStringLiteral("espeak-ng could not speak the text: %1").arg(statusText(status)));
        batch.clear();
    };

    std::string batch;
    std::string line;
    while (lines.next(line)) {
        batch += spokenLine(line);
        batch += '\n';
        if (batch.size() >= BatchBytes)
            synthesize(batch);
    }
    if (!batch.empty())
        synthesize(batch);
}

}  // namespace tonalith
