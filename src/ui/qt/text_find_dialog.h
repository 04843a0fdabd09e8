#pragma once

#include "ui/qt/ansi_search.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The text view's own small find window: a text to find, Find Next and
// Find Previous, and a line that says when the text is not there or when
// the search went on from the other end of the document. It is modeless
// and stands beside the view's window, whose layout it leaves alone; F3
// and Shift+F3 work in it as in the view. It knows nothing of the view: it
// asks for a search with findRequested(), and whoever searched shows the
// result with showResult().
class TextFindDialog final : public QDialog {
    Q_OBJECT
public:
    // `parent` owns the dialog; the dialog stays a window of its own.
    explicit TextFindDialog(QWidget* parent);

    // Shows the dialog, or brings it to the front, with its text selected.
    void open() override;
    QString needle() const;
    // Asks for the next or the previous place of the text.
    void findFrom(bool backwards);
    // Says how the search for `needle` went; `foundLine`: the text of the
    // line of the place found, which a screen reader reads.
    void showResult(FindResult result, const QString& needle, bool backwards, const QString& foundLine);
    QString status() const;

signals:
    void findRequested(const QString& needle, bool backwards);

private:
    QLineEdit* needle_;
    QPushButton* next_;
    QPushButton* previous_;
    QLabel* status_;
};
