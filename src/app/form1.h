#pragma once
// The main window. Controls keep their designer names, as members and as object names (the
// settings keys and the accessibility tests know them by these); each handler is named after
// what it does. Handlers stay short: they read the controls, call the core and show results.

#include <QCursor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;

namespace tonalith {

class RunControl;
class TextProgressBar;
struct RunReport;

// Where a control goes when the window grows: its design geometry and the shares of the extra
// width and height that move its left and top edges and add to its width and height.
struct ControlAnchor {
    QWidget* widget;
    QRect design;
    double left, width, top, height;
};

// The closing box's text: "Done.", then where the MP3s went (each named up to a handful, then
// counted), then what DoneMessage lists.
QString ClosingText(const RunReport& report);
// "Saved in /home/ann/Audio:\r\nA.mp3\r\nB.mp3", "12 MP3 files were saved in /home/ann/Audio",
// or beside their workbooks their full paths ("Saved:") or count; empty when none was made.
QString MadeMp3sText(const RunReport& report);

// The window's mouse pointer, as a property of the whole window.
enum class MousePointer { Default = 0, Busy = 11, Custom = 99 };

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Controls, by their designer names.
    QTreeWidget* ListView1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton9 = nullptr;
    QPushButton* PushButton14 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QSlider* Slider1 = nullptr;
    QSlider* Slider2 = nullptr;
    QLabel* lblVolume = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* Combo1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLineEdit* Text1 = nullptr;
    TextProgressBar* ProgressBar1 = nullptr;
    // "Read sheet names and column headings", in the Voice Used frame (form1_reading.cpp).
    QCheckBox* ReadingCheck = nullptr;

    MousePointer mousePointer() const { return m_pointer; }
    void setMousePointer(MousePointer pointer);
    bool isBusy() const { return m_pointer == MousePointer::Busy; }
    // The picture of the custom pointer; the arrow when none was loaded.
    void setCustomPointer(const QCursor& cursor);

    // The start-up sequence; returns false when it ended the program's start (no window).
    bool startUp();

    // The input list (form1_list.cpp). While a run is in progress the list keeps its order:
    // removing, clearing and reordering do nothing; what is added or dropped joins the run's end.
    // Removes the selected workbook: the Delete key with any modifier (the workbook in focus when
    // none is selected), or a double-click.
    void removeSelectedWorkbook();
    // The reorder gesture: an item click picks the carried item, a press on the list arms the
    // gesture, each move over another path swaps the two, a release ends it.
    void pickCarriedItem();
    void armReorder();
    // position within the list's viewport; screenY from the top edge of the screen. Returns
    // true when the move belonged to the reorder gesture (the list does not select on it).
    bool carryItemOver(const QPoint& position, int screenY);
    void endReorder();
    // Whether a drag carrying this data may drop: only a list of files is accepted.
    bool acceptsDrop(const QMimeData* data);
    void addDroppedFiles(const QMimeData* data);
    // Adds paths as a drop would: a file as it stands, a folder as the workbooks in and below it.
    // Paths named on the command line come this way too.
    void addDroppedPaths(const QStringList& paths);

    // The box that closes a run ("Done." and its lists), from the run's report, with a button
    // that opens the folder the results went to (as the run's plan had it, whatever the window
    // says now).
    void ShowRunReport(const RunReport& report);

    // True while a run or the spoken test is in progress. It reads and is set like a bool (the
    // run sets it through its host); each change disables, or enables again, the controls whose
    // changes are refused meanwhile (form1_busy.cpp).
    class BusyFlag {
    public:
        explicit BusyFlag(Form1& form) : m_form(form) {}
        BusyFlag(const BusyFlag&) = delete;
        BusyFlag& operator=(const BusyFlag&) = delete;
        BusyFlag& operator=(bool busy);
        operator bool() const { return m_busy; }

    private:
        Form1& m_form;
        bool m_busy = false;
    };
    BusyFlag IsSaving{*this};

    // The run tells the window it has started (true) or ended (false), as setting IsSaving does,
    // and hands it what stops the run or adds to it (null when nothing can). Until it ends, the
    // controls whose changes it refuses are disabled, each saying why, the list says why it keeps
    // still, and Start is "Stop Converting".
    void runningChanged(bool running, RunControl* control = nullptr);
    // Whether the run's closing box is wanted: not when the window closes as the run ends.
    bool showsRunReport() const { return !m_closeWhenRunEnds; }

public slots:
    // The buttons, by their captions.
    void startConversion();  // "Start Converting To MP3"; during a run, "Stop Converting"
    // Asks the run in progress to stop (Stop Converting, Escape); does nothing without one. The
    // MP3s already made are kept, and the closing box says which workbooks were not converted.
    void stopConversion();
    void clearList();               // "Clear List"
    void addFiles();                // "Add Excel Files"
    void addFilesInFolder();        // "Add All Excel Files In Folder"
    void addSampleFiles();          // "Load Sample/Example Files"
    void offerMoreVoices();         // "Add Voices"
    void chooseOutputFolder();      // "..."
    void refreshVoices();           // "Refresh List"
    void showMultitaskingAdvice();  // "?"
    void speakTestPhrase();         // "Test Speed"
    // The other controls.
    void volumeChanged();
    void rateChanged();
    void voiceChosen();
    void outputOptionChosen();  // either save option
    void outputFolderEdited();
    void readingChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildReadingChoice();
    void describeControls();
    // The layout (form1_layout.cpp).
    void anchor(QWidget* control, double left, double width, double top, double height);
    void anchorControls();
    void placeControls();
    void fitListColumn(int oldVisibleWidth, int visibleWidth);
    void connectHandlers();
    void connectListHandlers();
    // The pointer rule: the hand over push buttons, the arrow over the background, frames,
    // the folder text and the list; a busy pointer is left alone.
    void PointerHand(bool overPushButton);
    // What the window refuses while it is busy, and how it says so (form1_busy.cpp).
    void busyChanged(bool busy);
    std::vector<QWidget*> controlsRefusedWhileBusy() const;
    // Hands the workbooks added to the list since the run read it to the run.
    void handAddedWorkbooksToRun();

    QSize m_designSize;
    std::vector<ControlAnchor> m_anchors;
    MousePointer m_pointer = MousePointer::Default;
    QCursor m_customCursor{Qt::ArrowCursor};

    // The reorder gesture: a button is held on the list; the item whose path travels (set at
    // each item click, kept after a release).
    bool m_listPressed = false;
    QPersistentModelIndex m_carriedItem;
    // The voice chosen last outside a run, which a choice made during a run gives way to.
    int m_chosenVoice = -1;

    // IsSaving was set by the spoken test rather than a run.
    bool m_speakingTest = false;
    // The run in progress, while there is one; the window closes when it ends.
    RunControl* m_runControl = nullptr;
    int m_rowsHandedToRun = 0;  // the list's rows the run knows of
    bool m_closeWhenRunEnds = false;
    QString m_startCaption;
    // While busy: the own tooltips and descriptions of the controls that say why they refuse,
    // given back at the end; the control that had the keyboard focus when it was disabled, and
    // the control the focus went to.
    struct IdleTexts {
        QPointer<QWidget> control;
        QString toolTip, description;
    };
    std::vector<IdleTexts> m_idleTexts;
    QPointer<QWidget> m_focusBeforeBusy, m_focusWhileBusy;
};

}  // namespace tonalith
