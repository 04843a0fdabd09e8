#include "ui/text_view/text_find_dialog.h"

#include "ui/text_view/spoken_notice.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextFindDialog::TextFindDialog(QWidget* parent) : QDialog(parent), needle_(new QLineEdit(this)), status_(newStatus())
{
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(tr("Find"));
    setModal(false);
    needle_->setObjectName(QStringLiteral("findText"));

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    next_ = buttons->addButton(tr("Find &Next"), QDialogButtonBox::ActionRole);
    previous_ = buttons->addButton(tr("Find &Previous"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    next_->setDefault(true); // Enter in the text field finds the next place
    connect(next_, &QPushButton::clicked, this, [this] { findFrom(false); });
    connect(previous_, &QPushButton::clicked, this, [this] { findFrom(true); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(needle_, &QLineEdit::textChanged, this, [this] { status_->quiet(); });

    // F3 and Shift+F3 here as in the view.
    auto* again = new QAction(this);
    again->setShortcuts(QKeySequence::FindNext);
    connect(again, &QAction::triggered, this, [this] { findFrom(false); });
    auto* back = new QAction(this);
    back->setShortcuts(QKeySequence::FindPrevious);
    connect(back, &QAction::triggered, this, [this] { findFrom(true); });
    addActions({again, back});

    auto* form = new QFormLayout;
    auto* label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(needle_);
    form->addRow(label, needle_);
    layout_ = new QVBoxLayout(this);
    layout_->addLayout(form);
    layout_->addWidget(status_);
    layout_->addWidget(buttons);
    setMinimumWidth(360);
}

void TextFindDialog::open()
{
    show();
    raise();
    activateWindow();
    needle_->setFocus();
    needle_->selectAll();
}

void TextFindDialog::hideEvent(QHideEvent* event)
{
    // A screen reader reads a notification again when it hides or shows
    // with its window (and an emptied one as an empty notification): a
    // fresh line in its place now, before the window's hiding tells of it,
    // has nothing to hide, and the last result is heard neither on closing
    // nor on opening the window again.
    SpokenNotice* fresh = newStatus();
    delete layout_->replaceWidget(status_, fresh);
    delete status_;
    status_ = fresh;
    QDialog::hideEvent(event);
}

SpokenNotice* TextFindDialog::newStatus()
{
    auto* status = new SpokenNotice(this);
    status->setObjectName(QStringLiteral("findStatus"));
    return status;
}

QString TextFindDialog::needle() const
{
    return needle_->text();
}

QString TextFindDialog::status() const
{
    return status_->text();
}

QString TextFindDialog::spokenStatus() const
{
    return status_->spoken();
}

void TextFindDialog::findFrom(bool backwards)
{
    const QString text = needle();
    if (text.isEmpty()) {
        status_->quiet();
        return;
    }
    emit findRequested(text, backwards);
}

void TextFindDialog::showResult(FindResult result, const QString& needle, bool backwards, const Place& found)
{
    QString said;
    switch (result) {
    case FindResult::Found:
        break;
    case FindResult::FoundAfterWrapping:
        said = backwards ? tr("Reached the start of the document; continued from the end.")
                         : tr("Reached the end of the document; continued from the start.");
        break;
    case FindResult::NotFound:
        status_->say(tr("Cannot find \u201C%1\u201D.").arg(needle));
        return;
    }
    // Heard wherever the focus is (it stays in the text field): the line
    // the place is on, read out whole, so that the same word found on
    // another line sounds different.
    const QString where = tr("Line %1.").arg(found.line);
    const QString shown = said.isEmpty() ? where : said + u' ' + where;
    status_->say(shown, shown + u' ' + found.text);
}
