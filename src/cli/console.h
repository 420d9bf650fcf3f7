#pragma once
// Standard error of the command-line tool, shared by its threads: whole lines (messages,
// failures, plain progress) and, on a terminal, a block of progress lines at the bottom that is
// redrawn in place. A line is written above the block, so the block always stays last; so are
// the lines of standard output, which may well be the same terminal.

#include <QString>
#include <QStringList>

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace tonalith::cli {

class Console {
public:
    // terminal: the stream is a terminal, so the progress block is drawn (elsewhere it never
    // is). width: its columns; 0 asks the terminal on standard error.
    Console(std::ostream& stream, std::ostream& output, bool terminal, int width = 0);

    bool isTerminal() const { return m_terminal; }

    // Writes one line (line breaks inside it become spaces), prefixed with "tonalith-cli: ".
    void line(const QString& text);
    // Writes one line to standard output as it is.
    void output(const QString& text);
    // Replaces the progress block (terminal only); each entry is one screen line, cut to the
    // terminal's width so that the block can be found again for the next redraw.
    void setBlock(const QStringList& lines);
    // Removes the progress block from the screen; later lines go where it stood.
    void clearBlock();

private:
    void eraseLocked();
    void drawLocked();
    int widthLocked();

    std::ostream& m_stream;
    std::ostream& m_output;
    bool m_terminal;
    int m_fixedWidth;
    std::mutex m_mutex;
    QStringList m_block;
    int m_drawn = 0;  // lines of the block now on the screen
};

// One line for the user from any text: runs of line breaks (\r\n, \r, \n) become one space, and
// other control characters are shown escaped (see VisibleControls).
QString OneLine(const QString& text);

// Bytes of UTF-8 (or a file name's own bytes) with their control characters shown as "\x1B":
// those of C0 but the tab (and, with keepLineBreaks, "\n" and "\r"), DEL, and those of C1 (as
// "\xC2\x85"). An escape sequence from a cell or a file name then cannot change what the
// terminal shows, and a name with a line break in it stays on its one line.
std::string VisibleControls(std::string_view bytes, bool keepLineBreaks = false);

}  // namespace tonalith::cli
