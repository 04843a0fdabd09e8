#include "ui/about/frm_about.h"

#include "ui/about/frm_about_definition.h"

namespace {
// The notice and the maker's web address; the address is under a domain
// reserved for examples, so that it points at nobody real.
constexpr const char* Notice = "Copyright (C) Orvanta Softworks";
constexpr const char* WebAddress = "https://www.orvanta.example.org/";
} // namespace

FrmAbout::FrmAbout() : Form(frmAboutDefinition)
{
    onClick("cmdOK", [this] { cmdOK_Click(); });
}

QByteArray FrmAbout::titleLine()
{
    return QByteArray("Orvanta - ver 1.0") + ' ' + Notice;
}

QByteArray FrmAbout::contactLine()
{
    return QByteArray("Contact your Orvanta distributor or visit us at ") + WebAddress;
}

void FrmAbout::Form_Load()
{
    control("lblTitle").setCaption(titleLine());
    control("lblRow1").setCaption(contactLine());
}

void FrmAbout::cmdOK_Click()
{
    unload();
}

FrmAbout& frmAbout()
{
    static FrmAbout dialog;
    return dialog;
}
