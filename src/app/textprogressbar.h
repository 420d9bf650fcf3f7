#pragma once
// A progress bar that shows a caption of its own and keeps a real value, which may go past
// 100; what it draws is the value held to 0..100. A screen reader hears the caption as the
// bar's description, brought up to date no more often than every DescribedEveryMs: the caption
// changes several times a second during a run, and each change would be read out.

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace tonalith {

class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);

    double realValue() const { return m_value; }
    void setRealValue(double value);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString text() const override { return m_caption; }

    static constexpr int DescribedEveryMs = 2000;

private:
    void describeCaption();

    QElapsedTimer m_sinceDescribed;
    QTimer m_describeLater;
    double m_value = 0.0;
    QString m_caption;
};

}  // namespace tonalith
