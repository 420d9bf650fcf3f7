#pragma once
// The voice list. While a run or the spoken test is in progress the window disables it, and its
// tooltip says why (form1_busy.cpp); it also keeps the voice it has against what passes by the
// disabled state, such as a screen reader's "open" action: it does not open, and neither keys
// nor the wheel change the voice.
//
// Voice names can be far wider than the closed list at the window's design size ("Chinese
// (Mandarin, latin as Pinyin) - cmn-latn-pinyin - eSpeak NG"). The open list grows to its widest
// name by itself (the Fusion style's popup); the tooltip gives the chosen name whole, as a screen
// reader reads it in the list's value; while changes are refused the tooltip is the window's.

#include <QComboBox>

#include <functional>

namespace tonalith {

class VoiceComboBox final : public QComboBox {
public:
    explicit VoiceComboBox(QWidget* parent);

    // busy tells whether changes are refused now.
    void refuseWhile(std::function<bool()> busy) { m_busy = std::move(busy); }

    // Also reached from a screen reader's "open" action, which passes by the keys and the mouse.
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool refusing() const { return m_busy && m_busy(); }

    std::function<bool()> m_busy;
};

}  // namespace tonalith
