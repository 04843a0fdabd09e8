#pragma once

#include "ui/model/form.h"

#include <QByteArray>

// Documents larger than this are not shown: see docs/viewer.md for the
// measurements behind it.
inline constexpr qint64 MaxDocumentBytes = 128 * 1024 * 1024;

// The text viewer: shows the document named by gsTextFile, under the title
// gsTextTitle, in a read-only text box that fills the window.
class FrmText final : public Form {
public:
    FrmText();

    // Whether the open viewer shows this document under this title.
    bool isShowing(const QByteArray& file, const QByteArray& title) const;
    // Shows the document now named by gsTextFile and gsTextTitle in the
    // open viewer, which keeps its place and size on the screen.
    void reloadDocument();

private:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;

    QByteArray shownFile_;
    QByteArray shownTitle_;
};

// The one text viewer.
FrmText& frmText();
