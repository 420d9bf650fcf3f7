#include "cli/console.h"

#include "common/paths.h"

#include <QRegularExpression>

#include <sys/ioctl.h>
#include <unistd.h>

namespace tonalith::cli {

std::string VisibleControls(std::string_view bytes, bool keepLineBreaks) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    const auto escape = [&](unsigned char b) {
        shown += "\\x";
        shown.push_back(Hex[b >> 4]);
        shown.push_back(Hex[b & 0xF]);
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool lineBreak = b == '\n' || b == '\r';
        if ((b < 0x20 && b != '\t' && !(keepLineBreaks && lineBreak)) || b == 0x7F) {
            escape(b);
        } else if (b == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
            escape(b);
            escape(static_cast<unsigned char>(bytes[++i]));
        } else {
            shown.push_back(static_cast<char>(b));
        }
    }
    return shown;
}

QString OneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    const QByteArray utf8 = line.trimmed().toUtf8();
    return QString::fromStdString(VisibleControls(std::string_view(utf8.constData(), size_t(utf8.size()))));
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
    // A path's own bytes, so that a script can open a file whose name is not UTF-8; one path a
    // line, whatever characters its name holds.
    const QByteArray path = NativePath(text);
    m_output << VisibleControls(std::string_view(path.constData(), size_t(path.size()))) << '\n';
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
