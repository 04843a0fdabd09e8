// Start-up cost: building the main window from its definition and running
// its Load (nine settings reads and the Welcome section) on the sample CD,
// against building a bare Qt window with the same number of plain widgets.
#include "ui/main/frm_main.h"
#include "ui/main/frm_main_definition.h"
#include "ui/qt/qt_toolkit_session.h"
#include "ui/session/offscreen_notices.h"
#include "ui/session/standard_look.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

void flushDeletes()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_MainWindowShowAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        frmMain().show();
        state.PauseTiming();
        frmMain().unload();
        flushDeletes();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowShowAndLoad)->Unit(benchmark::kMillisecond);

void BM_BareWindowWithAsManyWidgets(benchmark::State& state)
{
    const qsizetype controls = qsizetype(frmMainDefinition.controls.size());
    for (auto _ : state) {
        auto* window = new QWidget;
        for (qsizetype i = 0; i < controls; ++i)
            new QLabel(QStringLiteral("label"), window);
        window->show();
        state.PauseTiming();
        window->close();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareWindowWithAsManyWidgets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QtToolkitSession session(argc, argv);
    dropOffscreenNotices();
    QDir::setCurrent(QStringLiteral(ORVWIN_DEMO_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
