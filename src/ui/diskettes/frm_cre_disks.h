#pragma once

#include "ui/model/form.h"

#include <QByteArray>

// The diskette selection dialog: each button hands one diskette (or, for
// "All at once", the three in turn) to the write dialog through the shared
// state. It stays open until the user closes it from its system menu.
class FrmCreDisks final : public Form {
public:
    FrmCreDisks();

private:
    void Form_Load() override;

    void cmdDisk0_Click();
    void cmdDisk1_Click();
    void cmdDisk2_Click();
    void cmdDiskAll_Click();

    // Names the diskette in the shared state and writes it through the
    // modal write dialog; returns when that dialog has closed.
    void writeDiskette(const QByteArray& image, const QByteArray& title);
};

// The one diskette selection dialog.
FrmCreDisks& frmCreDisks();
