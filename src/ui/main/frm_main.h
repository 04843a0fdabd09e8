#pragma once

#include "ui/model/form.h"

// The start-up window: the navigation bar, one information panel at a
// time, the status line and the menus.
class FrmMain final : public Form {
public:
    FrmMain();

    // The section methods that other windows may call.
    void DoPlanning();
    void DoLVM();
    void DoContents();

private:
    void Form_Load() override;

    void DoOverview();
    void DoWelcome();
    void DoInstall();

    void mnu_exit_Click();

    void hide(const char* panel);
    void placeAndShow(const char* panel);
    void setStatus(const QByteArray& text);
};

// The one main window.
FrmMain& frmMain();
