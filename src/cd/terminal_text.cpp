/*
 * Rewrites text so that control and invisible characters appear as plain escapes. Both ways out,
 * direct printing and Qt's message handler, pass through the same conversion, which walks the
 * UTF-16 text one code point at a time. The message handler that was installed before is kept in a
 * file-wide pointer and does the actual printing.
 */
#include "cd/terminal_text.h"

#include <QByteArray>
#include <QChar>
#include <QtGlobal>

namespace {

bool needsEscape(char32_t code, LineBreaks lineBreaks)
{
    // Tested before the control range below, which would otherwise escape a line feed in either
    // mode.
    if (code == U'\n')
        return lineBreaks == LineBreaks::Shown;
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
        return true;
    switch (QChar::category(code)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

void appendEscape(QString& out, char32_t code)
{
    if (code < 0x100)
        out += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
    else if (code < 0x10000)
        out += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
}

QtMessageHandler previousHandler = nullptr;

void safeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    previousHandler(type, context, terminalSafe(message, LineBreaks::Kept));
}

} // namespace

QString terminalSafe(QStringView text, LineBreaks lineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        char32_t code = unit.unicode();
        qsizetype units = 1;
        // A pair is judged as one character: DB40 DC01 is the tag U+E0001 and gives one escape. A
        // half without its partner keeps its own code and is escaped as a surrogate.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(i + 1));
            units = 2;
        }
        if (needsEscape(code, lineBreaks))
            appendEscape(out, code);
        else
            out.append(text.mid(i, units));
        i += units - 1;
    }
    return out;
}

void printToTerminal(FILE* stream, QStringView text, LineBreaks lineBreaks, std::string_view ending)
{
    const QByteArray bytes = terminalSafe(text, lineBreaks).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fwrite(ending.data(), 1, ending.size(), stream);
    std::fflush(stream);
}

void keepQtMessagesTerminalSafe()
{
    // A set pointer means safeMessage() is already installed. Installing it again would return
    // safeMessage() itself as the previous handler, and it would then call itself without end.
    if (previousHandler)
        return;
    // Qt gives its default handler when none was installed.
    previousHandler = qInstallMessageHandler(safeMessage);
}
