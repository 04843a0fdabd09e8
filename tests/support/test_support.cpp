#include "test_support.h"

#include "test_files.h"
#include "ui/model/twips.h"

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

QRect pixelsOf(const QRect& twips)
{
    const TwipsScale scale(screenDpi());
    return QRect(scale.toPixels(twips.left()), scale.toPixels(twips.top()), scale.toPixels(twips.width()),
                 scale.toPixels(twips.height()));
}

QString containerOf(const QWidget* widget)
{
    // A picture box's controls lie on its surface, which has no name.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->objectName() == u"clientArea")
            return parent->window()->objectName();
        if (!parent->objectName().isEmpty())
            return parent->objectName();
    }
    return {};
}

ScratchCd::ScratchCd() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScratchCd::~ScratchCd()
{
    QDir::setCurrent(previous_);
    removeFolderTree(dir_.path());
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
