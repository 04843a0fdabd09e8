#pragma once

#include "ui/model/toolkit.h"

// The control model's toolkit, with Qt widgets: windows, the modal loop,
// the desktop's default applications and warnings.
class QtToolkit final : public Toolkit {
public:
    WindowHost* buildWindow(const WindowDefinition& definition, WindowEvents& events) override;
    std::unique_ptr<ModalLoop> newModalLoop() override;
    bool openWithDefaultApplication(const QByteArray& nativePath) override;
    void showWarning(const QByteArray& caption, const QByteArray& text) override;
};
