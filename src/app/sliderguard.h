#pragma once
// Keeps the user's hands off a slider while a run is in progress: every gesture that would move
// it (a press on the track or handle, a key, the wheel) is refused once, before the slider sees
// it. A slider that was let move and was then put back would keep the gesture going behind the
// refusal's modal box: its auto-repeat on a held track press moves it again and again, each move
// bringing another box, and the run waiting under the boxes never went on.

#include <QObject>

#include <functional>

class QSlider;

namespace tonalith {

class SliderGuard final : public QObject {
public:
    // busy tells whether moves are refused now; refuse shows the refusal (once per gesture).
    SliderGuard(QSlider* slider, std::function<bool()> busy, std::function<void()> refuse);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_busy;
    std::function<void()> m_refuse;
};

}  // namespace tonalith
