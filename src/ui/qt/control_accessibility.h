#pragma once

#include <QAccessible>

class QWidget;

// How the windows and controls present themselves to screen readers where
// Qt's own reading falls short: a plain QWidget reads as a filler, so a
// window says whether it is a main window or a dialog, a picture or an
// image says that it is one, and a label or picture box whose click does
// something offers that click as an action.

// Makes the roles and actions below heard: called once, by the toolkit
// session, before any window is built.
void installControlAccessibility();

// A dialog and a panel (a picture box without a picture) are described by
// the texts inside their titled frames, which screen readers otherwise
// leave out, in reading order.

// The role that `widget` reports; set before the widget is first shown.
void presentAs(QWidget* widget, QAccessible::Role role);
// Offers the widget's clicked() signal as the Press action.
void offerClick(QWidget* widget);
// Where the widget's text comes in its window's description: its tab index.
void setReadingOrder(QWidget* widget, int order);
