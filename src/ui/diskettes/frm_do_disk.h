#pragma once

#include "ui/model/form.h"

// The diskette write dialog, shown modally for one diskette: asks for a
// blank diskette and the drive, and on Continue starts the writer program
// with the diskette's image and the drive. It closes itself after Continue
// and after Cancel, so every opening loads it afresh on drive A:.
class FrmDoDisk final : public Form {
public:
    FrmDoDisk();

private:
    void Form_Load() override;

    void cmdOK_Click();
    void cmdCancel_Click();
};

// The one diskette write dialog.
FrmDoDisk& frmDoDisk();
