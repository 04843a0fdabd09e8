#pragma once

#include <QByteArray>

class QMessageBox;
class QWidget;

// A warning box with an OK button for a Windows-1252 caption and text, in
// which carriage returns break lines as they do in labels. It deletes itself
// once dismissed; with a parent window it closes with that window.
QMessageBox* newWarningBox(const QByteArray& caption, const QByteArray& text, QWidget* parent = nullptr);
