#include "speak.h"

#include "speechengine.h"
#include "speechvoice.h"
#include "wavstream.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/trap.h"
#include "common/wait.h"

#include <QFile>

#include <optional>

namespace tonalith {

std::shared_ptr<SpeechVoice> CurrentVoice;

std::optional<VoiceToken> ListedVoiceAt(int voiceIndex) {
    try {
        const QList<VoiceToken> voices = TheSpeechEngine()->knownVoices();
        const int index = voiceIndex == -1 ? 0 : voiceIndex;
        if (index >= 0 && index < voices.size())
            return voices.at(index);
    } catch (...) {
        // The speech itself tells what is wrong with the engine.
    }
    return std::nullopt;
}

VoiceCoverage::VoiceCoverage(const SpeechSettings& settings) {
    try {
        std::shared_ptr<SpeechVoice> voice = CreateSpeechVoice();
        if (!settings.voiceId.isEmpty()) {
            voice->setVoice(VoiceToken{settings.voiceId, {}});
        } else if (settings.voiceIndex != -1) {
            const QList<VoiceToken> voices = voice->GetKnownVoices();
            if (settings.voiceIndex < 0 || settings.voiceIndex >= voices.size())
                return;
            voice->setVoice(voices.at(settings.voiceIndex));
        }
        m_voice = std::move(voice);
    } catch (...) {
        // Without a voice to ask, speaking tells what is wrong.
    }
}

bool VoiceCoverage::speaksAllOf(const QString& textPath) const {
    if (!m_voice)
        return true;
    try {
        QFile file(textPath);
        if (!file.open(QIODevice::ReadOnly))
            return true;
        return m_voice->speaksAll(QString::fromUtf8(file.readAll()));
    } catch (...) {
        return true;
    }
}

bool VoiceSpeaksAllOf(const QString& textPath, const SpeechSettings& settings) {
    return VoiceCoverage(settings).speaksAllOf(textPath);
}

namespace {

// SaveToWAV's statements, by the numbers its error report shows.
enum class SpeakLine {
    CreateVoice = 100,
    ChooseVoice = 106,
    SetVolume = 108,
    SetRate = 110,
    MakeStream = 114,
    SetFormat = 118,
    OpenStream = 120,
    AttachStream = 122,
    LetWindowIn = 124,
    CloseStream = 128,
    ReleaseStream = 130,
    DetachStream = 132,
    ForgetVoice = 138,
};

}  // namespace

void SaveToWAV(const QString& textOrPath, const QString& wavPath, const SpeechSettings& settings,
               const std::vector<int64_t>& markLines, std::vector<int64_t>* markSamples) {
    Trap trap(Literal::SaveToWAV);
    // Only the window's own calls are the sliders' business.
    const bool windowCall = OnMainThread();
    std::shared_ptr<SpeechVoice> voice;
    trap.at(SpeakLine::CreateVoice, [&] {
        if (windowCall)
            CurrentVoice.reset();
        voice = CreateSpeechVoice();
        if (windowCall)
            CurrentVoice = voice;
    });
    if (!voice)
        return;
    // The worker speaks through its own reference: a slider may look at CurrentVoice meanwhile.
    if (!settings.voiceId.isEmpty()) {
        trap.at(SpeakLine::ChooseVoice, [&] { voice->setVoice(VoiceToken{settings.voiceId, {}}); });
    } else if (settings.voiceIndex != -1) {
        trap.at(SpeakLine::ChooseVoice, [&] {
            const QList<VoiceToken> voices = voice->GetVoices();
            if (settings.voiceIndex < 0 || settings.voiceIndex >= voices.size())
                throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
            voice->setVoice(voices.at(settings.voiceIndex));
        });
    }
    trap.at(SpeakLine::SetVolume, [&] { voice->setVolume(settings.volume); });
    trap.at(SpeakLine::SetRate, [&] { voice->setRate(settings.rate); });

    // The speaking trap: a failure of the speech itself is kept, not reported.
    std::optional<QString> speakingFailure;
    bool noSoundOutput = false;
    bool wavNotWritten = false;
    auto speak = [&](int flags) {
        try {
            RunAndWait([&] { voice->Speak(textOrPath, flags, markLines, markSamples); });
        } catch (const Failure& failure) {
            speakingFailure = failure.description();
            noSoundOutput = failure.number() == FailureNumber::DeviceUnavailable;
        } catch (...) {
            speakingFailure = CurrentFailureDescription();
        }
    };

    if (!wavPath.isEmpty()) {
        std::unique_ptr<WavFileStream> stream;
        bool opened = false;  // a file that cannot be made is told where it is opened
        trap.at(SpeakLine::MakeStream, [&] { stream = std::make_unique<WavFileStream>(); });
        if (stream) {
            trap.at(SpeakLine::SetFormat, [&] { stream->setFormatType(WavFileStream::Format22kHz16BitMono); });
            opened = trap.at(SpeakLine::OpenStream, [&] { stream->open(wavPath); });
            trap.at(SpeakLine::AttachStream, [&] { voice->setAudioOutputStream(stream.get()); });
        }
        trap.at(SpeakLine::LetWindowIn, [&] { YieldEvents(); });
        speak(SpeakFlags::IsFilename);
        if (speakingFailure) {
            // Speech that broke off leaves no WAV file: the run then skips this chunk instead of
            // encoding part of it as if it were whole.
            voice->setAudioOutputStream(nullptr);
            if (stream) {
                wavNotWritten = opened && stream->writeFailed();
                stream->discard();
            }
        } else {
            trap.at(SpeakLine::CloseStream, [&] {
                if (stream)
                    stream->close();
            });
            trap.at(SpeakLine::ReleaseStream, [&] { stream.reset(); });
            trap.at(SpeakLine::DetachStream, [&] { voice->setAudioOutputStream(nullptr); });
        }
    } else {
        speak(SpeakFlags::Text);
    }

    if (!speakingFailure) {
        trap.at(SpeakLine::ForgetVoice, [&] {
            if (windowCall)
                CurrentVoice.reset();
        });
        return;
    }
    if (*speakingFailure == ClassNotRegistered)
        tell(*speakingFailure + QStringLiteral("\r\r") + AnotherVoiceHint);
    else if (wavPath.isEmpty() && noSoundOutput)
        tell(*speakingFailure);  // speaking aloud with nowhere to be heard: the user would hear nothing
    else if (wavNotWritten)
        tell(*speakingFailure);  // the WAV file could not be written (a full disk): no voice speaks then
}

}  // namespace tonalith
