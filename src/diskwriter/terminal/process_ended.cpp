#include "diskwriter/terminal/process_ended.h"

#include <QByteArray>
#include <QFile>
#include <QString>

bool processHasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state follows the command name, which is in parentheses and may
    // itself hold any character: look for it after the last ')'.
    // Z: ended, not reaped yet; X: being taken away.
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    const QByteArray state = name < 0 ? QByteArray() : text.mid(name + 2, 1);
    return state.isEmpty() || state == "Z" || state == "X";
}
