#include "cli/headlesshost.h"

#include "common/failure.h"

namespace tonalith::cli {

QString OutputPathOf(const QString& workbookPath, const QString& outputDir) {
    return OutputPathFor(workbookPath, OutputChoice{!outputDir.isEmpty(), outputDir.isEmpty(), outputDir});
}

bool HeadlessHost::isSaving() {
    m_gate.checkpoint();
    return m_saving;
}

void HeadlessHost::setSaving(bool saving) {
    Q_ASSERT(std::this_thread::get_id() == m_thread);
    m_gate.checkpoint();
    m_saving = saving;
}

int HeadlessHost::workbookCount() {
    m_gate.checkpoint();
    return 1;
}

QString HeadlessHost::workbookPath(int number) {
    m_gate.checkpoint();
    if (number != 1)
        throw Failure(QStringLiteral("Index out of bounds"), 35600);
    return m_path;
}

// Into the output folder when there is one, otherwise next to the workbook.
OutputChoice HeadlessHost::outputChoice() {
    m_gate.checkpoint();
    const bool toFolder = !m_settings.outputDir.isEmpty();
    return OutputChoice{toFolder, !toFolder, m_settings.outputDir};
}

SpeechSettings HeadlessHost::speechSettings() {
    m_gate.checkpoint();
    return SpeechSettings{m_settings.voiceIndex, m_settings.volume, m_settings.rate};
}

SheetReading HeadlessHost::sheetReading() {
    m_gate.checkpoint();
    return m_settings.reading;
}

void HeadlessHost::progressChanged(const RunProgress&) { m_gate.checkpoint(); }

// Kept, not checked at the gate: the MP3 is in place, and stopping now would lose its name.
void HeadlessHost::runFinished(const RunReport& report) { m_report = report; }

}  // namespace tonalith::cli
