#pragma once

#include "ui/text_view/ansi_search.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SpokenNotice;

// The text view's own small find window: a text to find, Find Next and
// Find Previous, and a line that says on which line of the document the
// place found is, when the text is not there, or when the search went on
// from the other end of the document; a screen reader speaks that line,
// with the found line's text, as soon as it changes. It is modeless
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
    // A place found: its line's number (from 1) and the text around it.
    struct Place {
        qsizetype line = 0;
        QString text;
    };
    // Says how the search for `needle` went; `found`: where, unless the
    // result is NotFound.
    void showResult(FindResult result, const QString& needle, bool backwards, const Place& found);
    // What the window shows of the result, and what a screen reader hears.
    QString status() const;
    QString spokenStatus() const;

signals:
    void findRequested(const QString& needle, bool backwards);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    SpokenNotice* newStatus();

    QLineEdit* needle_;
    QPushButton* next_;
    QPushButton* previous_;
    SpokenNotice* status_;
    QVBoxLayout* layout_ = nullptr;
};
