#include "sliderguard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSlider>

namespace tonalith {
namespace {

// The keys with which a slider moves itself.
bool MovesTheSlider(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

}  // namespace

SliderGuard::SliderGuard(QSlider* slider, std::function<bool()> busy, std::function<void()> refuse)
    : QObject(slider), m_busy(std::move(busy)), m_refuse(std::move(refuse)) {
    slider->installEventFilter(this);
}

bool SliderGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (!m_busy())
            return false;
        m_refuse();  // the refusal's box is modal: the rest of this gesture never reaches the slider
        return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The end of a gesture whose press was refused, or one that began before the run: the
        // slider stays where it is.
        return m_busy();
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!MovesTheSlider(key->key()) || !m_busy())
            return false;
        // A held key repeats its press: one gesture, one refusal.
        if (!key->isAutoRepeat())
            m_refuse();
        return true;
    }
    default: return false;
    }
}

}  // namespace tonalith
