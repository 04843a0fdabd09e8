#include "write_dialog_script.h"

#include "state/shared_state.h"
#include "test_support.h"
#include "ui/diskettes/frm_do_disk.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

WriteDialogScript::WriteDialogScript(QList<WriteAction> actions) : actions_(std::move(actions))
{
    Form::setShowObserver([this](Form& form) {
        if (form.name() != "frmDoDisk")
            return;
        QWidget* window = testing::windowOf("frmDoDisk");
        WriteDialogOpening opening;
        opening.caption = form.caption();
        opening.diskImage = gsDiskImage;
        opening.diskTitle = gsDiskTitle;
        opening.driveA = form.control("optA").value();
        opening.driveB = form.control("optB").value();
        if (window && window->focusWidget())
            opening.focus = window->focusWidget()->objectName();
        openings_.append(opening);

        const WriteAction action = actions_.isEmpty() ? WriteAction::Cancel : actions_.takeFirst();
        later([this, action] {
            if (inside_)
                inside_();
            perform(action);
        });
    });
}

WriteDialogScript::~WriteDialogScript()
{
    Form::setShowObserver({});
}

void WriteDialogScript::later(std::function<void()> call)
{
    // Queued on our own object: whatever is still pending when the script
    // goes is dropped with it.
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

void WriteDialogScript::perform(WriteAction action)
{
    auto* ok = testing::widgetOf<QPushButton>("frmDoDisk", "cmdOK");
    auto* cancel = testing::widgetOf<QPushButton>("frmDoDisk", "cmdCancel");
    auto* driveB = testing::widgetOf<QRadioButton>("frmDoDisk", "optB");
    if (!ok || !cancel || !driveB) {
        QTest::qFail("the write dialog is not up with its controls", __FILE__, __LINE__);
        frmDoDisk().unload();
        return;
    }
    switch (action) {
    case WriteAction::Cancel:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case WriteAction::ContinueOnB:
        driveB->click();
        [[fallthrough]];
    case WriteAction::ContinueOnA:
        // Queued before the click: it runs inside the message box's loop
        // if the click brings one up, and finds nothing otherwise.
        later([this] { dismissMessageBoxes(); });
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case WriteAction::CloseWindow:
        testing::windowOf("frmDoDisk")->close();
        break;
    case WriteAction::PressEscape:
        QTest::keyClick(testing::windowOf("frmDoDisk")->focusWidget(), Qt::Key_Escape);
        break;
    }
    // Every action ends the dialog. Should this one still be up when its
    // loop comes round again, fail, and close it so the test goes on.
    const qsizetype opened = openings_.size();
    later([this, opened] {
        if (openings_.size() == opened && frmDoDisk().isLoaded()) {
            QTest::qFail("the write dialog stayed open after its action", __FILE__, __LINE__);
            frmDoDisk().unload();
        }
    });
}

void WriteDialogScript::dismissMessageBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        messages_.append(
            {box->parentWidget() ? box->parentWidget()->objectName() : QString(), box->windowTitle(), box->text()});
        box->button(QMessageBox::Ok)->click();
    }
}
