#include "textprogressbar.h"

#include <algorithm>
#include <cmath>

namespace tonalith {

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void TextProgressBar::setRealValue(double value) {
    m_value = value;
    QProgressBar::setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0))));
}

void TextProgressBar::setCaption(const QString& caption) {
    m_caption = caption;
    // A screen reader reads the caption as the bar's name and its value as the value.
    setAccessibleName(caption);
    update();
}

}  // namespace tonalith
