#include "ui/qt/text_find_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextFindDialog::TextFindDialog(QWidget* parent)
    : QDialog(parent), needle_(new QLineEdit(this)), status_(new QLabel(this))
{
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(tr("Find"));
    setModal(false);
    needle_->setObjectName(QStringLiteral("findText"));
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    next_ = buttons->addButton(tr("Find &Next"), QDialogButtonBox::ActionRole);
    previous_ = buttons->addButton(tr("Find &Previous"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    next_->setDefault(true); // Enter in the text field finds the next place
    connect(next_, &QPushButton::clicked, this, [this] { findFrom(false); });
    connect(previous_, &QPushButton::clicked, this, [this] { findFrom(true); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(needle_, &QLineEdit::textChanged, status_, &QLabel::clear);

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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(buttons);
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

QString TextFindDialog::needle() const
{
    return needle_->text();
}

QString TextFindDialog::status() const
{
    return status_->text();
}

void TextFindDialog::findFrom(bool backwards)
{
    const QString text = needle();
    if (text.isEmpty()) {
        status_->clear();
        return;
    }
    emit findRequested(text, backwards);
}

void TextFindDialog::showResult(FindResult result, const QString& needle, bool backwards, const QString& foundLine)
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
        said = tr("Cannot find \u201C%1\u201D.").arg(needle);
        break;
    }
    status_->setText(said);
    // Heard where the user is: the focus stays in the text field, so a
    // screen reader reads its description when it changes, which says how
    // the search went and the line of the place found. (Set afresh each
    // time, so that the same outcome twice is heard twice.)
    QString description = said;
    if (result != FindResult::NotFound)
        description = (said.isEmpty() ? QString() : said + u' ') + foundLine;
    needle_->setAccessibleDescription(QString());
    needle_->setAccessibleDescription(description);
}
