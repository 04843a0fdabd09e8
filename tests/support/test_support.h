#pragma once

// The widgets part of the test support: the companion's windows on the
// test screen. It builds on the Qt Core part (scratch_cd.h, test_files.h),
// which tests that need no widget link alone.
#include "scratch_cd.h"
#include "ui/main/all_windows.h"
#include "ui/model/form.h"
#include "ui/qt/qt_toolkit_session.h"

#include <QApplication>
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include <string_view>

// The tests' main: the toolkit prepared, the desktop look applied and the
// windows checked as in the program, so that geometry and fonts are the
// program's own.
#define ORVWIN_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QtToolkitSession session(argc, argv);                                                                          \
        Form::requireSound(allWindows());                                                                              \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return session.leaveWith(testing::runTests(test, argc, argv));                                                 \
    }

namespace testing {

// QTest::qExec without the offscreen platform's notices that it cannot
// raise a window or pass on size hints (see ui/session/offscreen_notices.h);
// every other message shows as Qt Test shows it.
int runTests(QObject& test, int argc, char** argv);

// The shown toolkit window of a form, by the form's name; null when the form
// has no shown window.
QWidget* windowOf(std::string_view formName);

// A widget of a form's window, by control name; fails the test if missing.
template <typename Widget>
Widget* widgetOf(std::string_view formName, std::string_view controlName)
{
    QWidget* window = windowOf(formName);
    if (!window)
        return nullptr;
    return window->findChild<Widget*>(QString::fromLatin1(controlName.data(), qsizetype(controlName.size())));
}

// Closes every window and lets the toolkit delete them, so that the next
// test starts with nothing loaded.
void closeAllWindows();

// The logical resolution of the test screen: 96 or 120 dpi.
double screenDpi();

// A rectangle in twips, in pixels as the adapter lays it out on the test
// screen: each value rounded on its own.
QRect pixelsOf(const QRect& twips);

// The name of the control, or of the window, that holds a control's
// widget: what its definition gives as its container.
QString containerOf(const QWidget* widget);

} // namespace testing
