#include "cli/console.h"

#include "common/paths.h"

#include <QRegularExpression>

#include <sys/ioctl.h>
#include <unistd.h>

namespace tonalith::cli {

QString OneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    return line.trimmed();
}

Console::Console(std::ostream& stream, std::ostream& output, bool terminal, int width)
    : m_stream(stream), m_output(output), m_terminal(terminal), m_fixedWidth(width) {}

int Console::widthLocked() {
    if (m_fixedWidth > 0)
        return m_fixedWidth;
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void Console::eraseLocked() {
    if (m_drawn == 0)
        return;
    // Up to the block's first line, then clear from there to the end of the screen.
    m_stream << "\r\x1b[" << m_drawn << "A\x1b[J";
    m_drawn = 0;
}

void Console::drawLocked() {
    const int width = widthLocked();
    for (const QString& text : m_block) {
        // One column short of the width: a full line would wrap on some terminals and the
        // block would take more lines than were counted.
        QString shown = text;
        if (width > 1 && shown.size() > width - 1)
            shown = shown.left(width - 2) + QChar(0x2026);
        m_stream << shown.toStdString() << '\n';
        ++m_drawn;
    }
}

void Console::line(const QString& text) {
    std::lock_guard lock(m_mutex);
    eraseLocked();
    m_stream << "tonalith-cli: " << OneLine(text).toStdString() << '\n';
    drawLocked();
    m_stream.flush();
}

void Console::output(const QString& text) {
    std::lock_guard lock(m_mutex);
    eraseLocked();
    m_stream.flush();
    // A path's own bytes, so that a script can open a file whose name is not UTF-8.
    m_output << NativePath(text).toStdString() << '\n';
    m_output.flush();
    drawLocked();
    m_stream.flush();
}

void Console::setBlock(const QStringList& lines) {
    if (!m_terminal)
        return;
    std::lock_guard lock(m_mutex);
    eraseLocked();
    m_block = lines;
    drawLocked();
    m_stream.flush();
}

void Console::clearBlock() {
    std::lock_guard lock(m_mutex);
    eraseLocked();
    m_block.clear();
    m_stream.flush();
}

}  // namespace tonalith::cli
