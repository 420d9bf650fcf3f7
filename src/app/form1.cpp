#include "form1.h"

#include "form1_voice.h"
#include "textprogressbar.h"
#include "voicecombobox.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/trap.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTreeWidget>

#include <cmath>

// Resources of a static library must be registered by name, outside any namespace.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace tonalith {
namespace {

constexpr int TwipsPerPixel = 15;

int px(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / TwipsPerPixel)); }

template <typename W>
W* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(px(left), px(top), px(width), px(height));
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height) {
    auto* b = make<QPushButton>(parent, name, left, top, width, height);
    b->setText(QString::fromLatin1(caption));
    QFont font = b->font();
    font.setPointSizeF(11.25);
    b->setFont(font);
    return b;
}

QGroupBox* frame(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height) {
    auto* f = make<QGroupBox>(parent, name, left, top, width, height);
    f->setTitle(QString::fromLatin1(caption));
    return f;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = make<QLabel>(parent, name, left, top, width, height);
    l->setText(QString::fromLatin1(caption));
    l->setAlignment(alignment);
    return l;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    setFont(font);
    // The design size is the smallest: below it the controls would overlap.
    m_designSize = QSize(px(8040), px(9720));
    setMinimumSize(m_designSize);
    resize(m_designSize);
    buildControls();
    buildReadingChoice();
    anchorControls();
    describeControls();
    connectHandlers();
    setMouseTracking(true);
}

Form1::~Form1() = default;

void Form1::buildControls() {
    ListView1 = make<QTreeWidget>(this, "ListView1", 120, 120, 7800, 2445);
    ListView1->setColumnCount(0);
    ListView1->setHeaderHidden(false);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    // The column keeps its own width; long paths are cut at its edge until the user widens it.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setAcceptDrops(true);
    ListView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
        "reveal full names."));

    PushButton3 = button(this, "PushButton3", "Add Excel Files", 120, 2650, 3840, 405);
    PushButton4 = button(this, "PushButton4", "Add All Excel Files In Folder", 4080, 2650, 3840, 405);
    PushButton2 = button(this, "PushButton2", "Clear List", 120, 3160, 3840, 405);
    PushButton5 = button(this, "PushButton5", "Load Sample/Example Files", 4080, 3160, 3840, 405);

    Frame1 = frame(this, "Frame1", "Volume Control", 120, 3610, 7800, 1110);
    lblVolume = label(Frame1, "lblVolume", "", 120, 270, 7560, 285, Qt::AlignCenter);
    Label2 = label(Frame1, "Label2", "Min.", 120, 600, 600, 300);
    Slider1 = make<QSlider>(Frame1, "Slider1", 720, 570, 6360, 390);
    Label3 = label(Frame1, "Label3", "Max.", 7080, 600, 600, 300, Qt::AlignRight | Qt::AlignVCenter);
    Slider1->setOrientation(Qt::Horizontal);
    Slider1->setRange(0, 100);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(5);

    Frame4 = frame(this, "Frame4", "Speed of Speech", 120, 4760, 7800, 1110);
    lblSpeed = label(Frame4, "lblSpeed", "", 1800, 270, 4200, 285, Qt::AlignCenter);
    // Clear of the frame's top line, above the slider's end.
    PushButton14 = button(Frame4, "PushButton14", "Test Speed", 6120, 270, 1560, 330);
    Label6 = label(Frame4, "Label6", "Slow", 120, 660, 600, 300);
    Slider2 = make<QSlider>(Frame4, "Slider2", 720, 630, 6360, 390);
    Label5 = label(Frame4, "Label5", "Fast", 7080, 660, 600, 300, Qt::AlignRight | Qt::AlignVCenter);
    Slider2->setOrientation(Qt::Horizontal);
    Slider2->setRange(-10, 10);
    Slider2->setSingleStep(1);
    Slider2->setPageStep(5);
    Slider2->setTickPosition(QSlider::TicksBelow);
    Slider2->setTickInterval(1);

    Frame2 = frame(this, "Frame2", "Voice Used", 120, 5910, 7800, 810);
    auto* voices = make<VoiceComboBox>(Frame2, "Combo1", 120, 330, 3840, 345);
    voices->refuseWhile([this]() -> bool { return IsSaving; });
    Combo1 = voices;
    PushButton6 = button(Frame2, "PushButton6", "Add Voices", 4080, 300, 1680, 405);
    PushButton8 = button(Frame2, "PushButton8", "Refresh List", 5880, 300, 1800, 405);

    Frame5 = frame(this, "Frame5", "Save Option", 120, 6770, 7800, 1815);
    Option1 = make<QRadioButton>(Frame5, "Option1", 240, 300, 6000, 255);
    Option1->setText(QStringLiteral("Save results to this folder:"));
    Option1->setChecked(true);
    Frame3 = frame(Frame5, "Frame3", "", 480, 510, 6840, 810);
    Text1 = make<QLineEdit>(Frame3, "Text1", 120, 240, 6000, 375);
    PushButton7 = button(Frame3, "PushButton7", "...", 6240, 225, 480, 405);
    Option2 = make<QRadioButton>(Frame5, "Option2", 240, 1410, 6000, 255);
    Option2->setText(QStringLiteral("Save results in folder of original file"));

    PushButton1 = button(this, "PushButton1", "Start Converting To MP3", 120, 8690, 7800, 405);
    ProgressBar1 = make<TextProgressBar>(this, "ProgressBar1", 120, 9210, 7320, 405);
    ProgressBar1->setCaption(QStringLiteral("Progress Bar"));
    PushButton9 = button(this, "PushButton9", "?", 7560, 9210, 360, 405);

    // The pointer rule needs the mouse moves of these controls even with no button held.
    for (QWidget* w : std::initializer_list<QWidget*>{PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                                                      PushButton6, PushButton7, PushButton8, PushButton9, Frame1,
                                                      Frame2, Frame3, Frame4, Frame5, Text1, ListView1->viewport()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void Form1::connectHandlers() {
    connect(PushButton1, &QPushButton::clicked, this, &Form1::startConversion);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::clearList);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::addFiles);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::addFilesInFolder);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::addSampleFiles);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::offerMoreVoices);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::chooseOutputFolder);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::refreshVoices);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::showMultitaskingAdvice);
    connect(PushButton14, &QPushButton::clicked, this, &Form1::speakTestPhrase);
    connect(Slider1, &QSlider::valueChanged, this, &Form1::volumeChanged);
    connect(Slider2, &QSlider::valueChanged, this, &Form1::rateChanged);
    connect(Combo1, &QComboBox::activated, this, &Form1::voiceChosen);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &Form1::voiceChosen);
    connect(Option1, &QRadioButton::clicked, this, &Form1::outputOptionChosen);
    connect(Option2, &QRadioButton::clicked, this, &Form1::outputOptionChosen);
    connect(Text1, &QLineEdit::textChanged, this, &Form1::outputFolderEdited);
    connectListHandlers();
}

void Form1::setMousePointer(MousePointer pointer) {
    m_pointer = pointer;
    switch (pointer) {
    case MousePointer::Default: setCursor(Qt::ArrowCursor); break;
    case MousePointer::Busy: setCursor(Qt::WaitCursor); break;
    case MousePointer::Custom: setCursor(m_customCursor); break;
    }
}

void Form1::setCustomPointer(const QCursor& cursor) {
    m_customCursor = cursor;
    if (m_pointer == MousePointer::Custom)
        setCursor(m_customCursor);
}

void Form1::PointerHand(bool overPushButton) {
    if (isBusy())
        return;
    const MousePointer wanted = overPushButton ? MousePointer::Custom : MousePointer::Default;
    if (m_pointer != wanted)
        setMousePointer(wanted);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == ListView1->viewport()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        fitListColumn(resize->oldSize().width(), resize->size().width());
    }
    if (event->type() == QEvent::MouseMove) {
        if (qobject_cast<QPushButton*>(watched)) {
            PointerHand(true);
        } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
            // A move that a child passed up to its frame belongs to the child, not the frame.
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!widget->childAt(move->position().toPoint()))
                PointerHand(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint()))
        PointerHand(false);
    QWidget::mouseMoveEvent(event);
}

void Form1::showMultitaskingAdvice() {
    // The advice's statements, by the numbers its error report shows.
    enum class AdviceLine { Show = 100 };
    Trap trap(Literal::PushButton9_Click);
    trap.at(AdviceLine::Show, [&] {
        tell(QStringLiteral("Most software, and all software on ") + WebAddress +
             QStringLiteral(", allows you to multitask (do other things) while it is running.\r\n\r\n"
                            "This software does too: its window stays usable during a conversion. A conversion "
                            "keeps the processor busy, so other programs may run slower until it ends.\r\n\r\n"
                            "While a conversion is running, you can add more files: they are converted at the end "
                            "of the running conversion. Stop Converting (or Escape) stops it: the MP3 files made so "
                            "far are kept. The voice, the volume, the speed and where the results are saved stay as "
                            "they were when you pressed Start, and the list keeps its order, so the controls that "
                            "change them are unavailable until the conversion ends, as are Clear List, Test Speed "
                            "and Refresh List."));
    });
}

}  // namespace tonalith
