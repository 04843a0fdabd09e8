#pragma once

#include "ui/model/form.h"

#include <QByteArray>

#include <memory>

class DocumentRead;

// Documents larger than this are not shown: see docs/viewer.md for the
// measurements behind it.
inline constexpr qint64 MaxDocumentBytes = 128 * 1024 * 1024;

// The text viewer: shows the document named by gsTextFile, under the title
// gsTextTitle, in a read-only text box that fills the window.
class FrmText final : public Form {
public:
    FrmText();
    ~FrmText() override;

    // Whether the loaded viewer is still reading its document: it shows
    // the document (or "File not found !!") once the read has ended.
    bool isReading() const;

    // Whether the open viewer shows this document under this title.
    bool isShowing(const QByteArray& file, const QByteArray& title) const;
    // Shows the document now named by gsTextFile and gsTextTitle in the
    // open viewer, which keeps its place and size on the screen.
    void reloadDocument();

private:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    void offerMainWindow();
    void showDocument();

    QByteArray shownFile_;
    QByteArray shownTitle_;
    std::unique_ptr<DocumentRead> read_; // the read under way, or the last one
};

// The one text viewer.
FrmText& frmText();
