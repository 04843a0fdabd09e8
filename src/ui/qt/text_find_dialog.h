#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TextView;

// The text view's own small find window: a text to find, Find Next and
// Find Previous, and a line that says when the text is not there or when
// the search went on from the other end of the document. It is modeless
// and stands beside the view's window, whose layout it leaves alone; F3
// and Shift+F3 work in it as in the view.
class TextFindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TextFindDialog(TextView* view);

    // Shows the dialog, or brings it to the front, with its text selected.
    void open() override;
    QString needle() const;
    // Finds the next or the previous place of the text and says how it went.
    void findFrom(bool backwards);
    QString status() const;

private:
    TextView* view_;
    QLineEdit* needle_;
    QPushButton* next_;
    QPushButton* previous_;
    QLabel* status_;
};
