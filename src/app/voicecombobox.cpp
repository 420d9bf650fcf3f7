#include "voicecombobox.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace tonalith {

VoiceComboBox::VoiceComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!refusing())
            setToolTip(name);
    });
}

void VoiceComboBox::showPopup() {
    if (!refusing())
        QComboBox::showPopup();
}

void VoiceComboBox::keyPressEvent(QKeyEvent* event) {
    // Every key the list takes moves the selection or opens it (arrows, letters that find a
    // voice, F4, space); Tab never comes here, so the focus still moves on.
    if (refusing()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void VoiceComboBox::wheelEvent(QWheelEvent* event) {
    if (refusing()) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace tonalith
