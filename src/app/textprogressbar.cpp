#include "textprogressbar.h"

#include <algorithm>
#include <cmath>

namespace tonalith {

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    m_describeLater.setSingleShot(true);
    connect(&m_describeLater, &QTimer::timeout, this, &TextProgressBar::describeCaption);
}

void TextProgressBar::setRealValue(double value) {
    m_value = value;
    QProgressBar::setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0))));
}

void TextProgressBar::setCaption(const QString& caption) {
    m_caption = caption;
    update();
    describeCaption();
}

void TextProgressBar::describeCaption() {
    if (accessibleDescription() == m_caption)
        return;
    const qint64 since = m_sinceDescribed.isValid() ? m_sinceDescribed.elapsed() : DescribedEveryMs;
    if (since < DescribedEveryMs) {
        // The latest caption is described once the interval is over.
        if (!m_describeLater.isActive())
            m_describeLater.start(static_cast<int>(DescribedEveryMs - since));
        return;
    }
    setAccessibleDescription(m_caption);
    m_sinceDescribed.start();
}

}  // namespace tonalith
