#pragma once

#include "ui/model/form.h"

// The product information dialog: the product's version with a notice,
// and where to get technical support.
class FrmAbout final : public Form {
public:
    FrmAbout();

    // The two lines that Load sets.
    static QByteArray titleLine();
    static QByteArray contactLine();

private:
    void Form_Load() override;
    void cmdOK_Click();
};

// The one product information dialog.
FrmAbout& frmAbout();
