#include "diskwriter/terminal/terminal_report.h"

#include "cd/terminal_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// `text` is made safe already, or the report's own.
void put(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

TerminalReport::TerminalReport(FILE* progressStream, bool inPlace) : stream_(progressStream), inPlace_(inPlace)
{
}

void TerminalReport::progress(WritePhase phase, const QString& shownLine, int percent)
{
    // The image's name is the CD's, and may hold anything.
    const QString line = terminalSafe(shownLine);
    const bool newPhase = phase != phase_;
    phase_ = phase;
    if (!inPlace_) {
        const int tenth = percent / 10;
        if (!newPhase && tenth == tenth_)
            return;
        tenth_ = tenth;
        put(stream_, line + QLatin1Char('\n'));
        std::fflush(stream_);
        return;
    }
    if (newPhase)
        endProgressLine();
    // The line opens with the first figure past nothing: before that, the
    // drive is still being opened, and polkit's text agent may ask for a
    // password on the terminal, which needs a line of its own.
    if (!open_ && percent == 0)
        return;
    // A line longer than the terminal would wrap, and the carriage return
    // would go back to its last row only: the end, with the figures, stays.
    QString text = line;
    const int width = columns();
    if (width > 4 && text.size() >= width)
        text = QStringLiteral("...") + text.right(width - 4);
    if (open_ && text == shown_)
        return;
    QString padding;
    if (open_ && shown_.size() > text.size())
        padding = QString(shown_.size() - text.size(), QLatin1Char(' '));
    put(stream_, QLatin1Char('\r') + text + padding);
    std::fflush(stream_);
    shown_ = text;
    open_ = true;
}

void TerminalReport::message(FILE* stream, const QString& text)
{
    endProgressLine();
    printToTerminal(stream, text, LineBreaks::Kept);
}

void TerminalReport::endProgressLine()
{
    if (!open_)
        return;
    put(stream_, QStringLiteral("\n"));
    std::fflush(stream_);
    open_ = false;
    shown_.clear();
}

int TerminalReport::columns() const
{
    winsize size{};
    if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}
