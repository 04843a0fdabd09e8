/*
 * Builds a font and a palette from fixed values and installs both on the application together with
 * the Fusion style. Style, palette and font are set through static calls, so they reach the
 * windows of the whole process.
 */
#include "ui/session/standard_look.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

QFont standardDialogFont()
{
    QFont font(QString::fromLatin1(StandardFontFace));
    // A size in points follows the logical resolution: 8 points are about 10.7 pixels at 96 dpi
    // and 13.3 at 120.
    font.setPointSizeF(StandardFontPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPalette standardPalette()
{
    const QColor face(0xC0, 0xC0, 0xC0);
    QPalette palette(Qt::black, face);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
    palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The calls above name no colour group and so set the active, inactive and disabled groups
    // alike. These three must come after them, or disabled text would turn black again.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return palette;
}

void applyStandardLook(QApplication& application)
{
    // Fusion draws the same on every desktop, so the windows look as
    // designed whatever the desktop's theme.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    // The substitute serves only where the named family is not installed.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QString::fromLatin1(StandardFontFace));
    QApplication::setPalette(standardPalette());
    QApplication::setFont(standardDialogFont());
    Q_UNUSED(application);
}
