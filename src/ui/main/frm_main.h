#pragma once

#include "ui/model/form.h"

#include <functional>
#include <initializer_list>

// The start-up window: the navigation bar, one information panel at a
// time, the status line and the menus.
class FrmMain final : public Form {
public:
    FrmMain();

    // The section methods that are public in the design; only the main
    // window's own controls call them.
    void DoPlanning();
    void DoLVM();
    void DoContents();

private:
    void Form_Load() override;

    void DoOverview();
    void DoWelcome();
    void DoInstall();

    void mnu_exit_Click();

    void fromNavigation(const char* picture, void (FrmMain::*section)());
    void fromMenu(void (FrmMain::*section)());
    void focusPanelSeen();
    // What each section method with a panel does, step by step in its
    // order: hides the other panels in the order given, fills the panel's
    // labels, places the panel at the panel spot and shows it, and names
    // the section in the status line.
    void showSection(std::initializer_list<const char*> otherPanels, const std::function<void()>& fillLabels,
                     const char* panel, const QByteArray& status);
};

// The one main window.
FrmMain& frmMain();
