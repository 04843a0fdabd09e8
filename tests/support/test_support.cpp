#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>

namespace testing {

QWidget* windowOf(std::string_view formName)
{
    const QString name = QString::fromLatin1(formName.data(), qsizetype(formName.size()));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

void closeAllWindows()
{
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

double screenDpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInch();
}

ScratchCd::ScratchCd() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScratchCd::~ScratchCd()
{
    QDir::setCurrent(previous_);
}

QString ScratchCd::write(const QString& relativePath, const QByteArray& bytes) const
{
    const QString full = QDir(dir_.path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(full));
    file.write(bytes);
    return full;
}

} // namespace testing
