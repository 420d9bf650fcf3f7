#pragma once
// Run stages for tests that change one stage of another set and keep the rest.

#include "conversion/runstages.h"

#include <functional>

namespace tonalith::testkit {

// Stages that pass every call on to `base`, except those given a function of their own.
class StagesWith final : public RunStages {
public:
    explicit StagesWith(const RunStages& base) : m_base(base) {}
    std::function<Extraction(const QString&, const QString&, const std::function<void(const QString&)>&)> onExtract;
    std::function<void(const QString&, const QString&, const SpeechSettings&)> onSpeak;
    std::function<int(const QString&, const QString&, const QString&)> onEncode;
    std::function<void(const QStringList&, FinalFile&)> onJoin;
    int atOnce = 0;  // chunks at once; 0 for the base's number

    Extraction extract(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setProgressText,
                       SheetReading reading = SheetReading::AsShown) const override {
        return onExtract ? onExtract(workbookPath, runFolder, setProgressText)
                         : m_base.extract(workbookPath, runFolder, setProgressText, reading);
    }
    int cut(const QString& inputPath, int rate) const override { return m_base.cut(inputPath, rate); }
    // With onSpeak, where the marked lines begin is not known.
    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override {
        if (!onSpeak)
            return m_base.speak(textPath, wavPath, speech, markLines);
        onSpeak(textPath, wavPath, speech);
        return {};
    }
    int encode(const QString& wavPath, const QString& partPath, const QString& encoder) const override {
        return onEncode ? onEncode(wavPath, partPath, encoder) : m_base.encode(wavPath, partPath, encoder);
    }
    // A test's own speech function is called one chunk at a time unless the test says otherwise.
    int chunksAtOnce() const override { return atOnce > 0 ? atOnce : onSpeak ? 1 : m_base.chunksAtOnce(); }
    void join(const QStringList& parts, FinalFile& output) const override {
        onJoin ? onJoin(parts, output) : m_base.join(parts, output);
    }

private:
    const RunStages& m_base;
};

}  // namespace tonalith::testkit
