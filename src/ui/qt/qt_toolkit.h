#pragma once

#include "ui/model/toolkit.h"

// The control model's toolkit, with Qt widgets: windows, the modal loop,
// the desktop's default applications and warnings.
class QtToolkit final : public Toolkit {
public:
    // What has to happen before the QApplication is made, in every program
    // that shows the windows: whole-number scaling only, so that a picture
    // shows at its own pixel size at 96 and at 120 dpi.
    static void prepare();

    WindowHost* buildWindow(const WindowDefinition& definition, WindowEvents& events) override;
    std::unique_ptr<ModalLoop> newModalLoop() override;
    bool openWithDefaultApplication(const QByteArray& nativePath) override;
    void showWarning(const QByteArray& caption, const QByteArray& text) override;
};
