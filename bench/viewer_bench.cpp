// The text viewer's Load against a bare baseline, in the same run: the
// baseline reads the same bytes, decodes them the same way and hands them
// to a plain Qt text widget (a read-only, unwrapped QPlainTextEdit), which
// it shows and paints once. Both also scroll a page at a time. Each case
// records the peak memory it adds, as a multiple of the document's size,
// and the run ends with the viewer-to-baseline ratios.
#include "ui/qt/toolkit_session.h"
#include "state/shared_state.h"
#include "ui/qt/standard_look.h"
#include "ui/viewer/frm_text.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

struct Document {
    const char* name;
    qsizetype bytes;
    int lineLength; // characters between line ends; 0: one line; -1: nothing but line ends
};

// Ordinary text, and text whose lines are far longer than a screen.
constexpr Document documents[] = {
    {"100KB", 100'000, 72},
    {"10MB", 10'000'000, 72},
    {"100MB", 100'000'000, 72},
    {"10MB_lines100K", 10'000'000, 100'000},
    {"10MB_oneLine", 10'000'000, 0},
    {"10MB_lineEndsOnly", 10'000'000, -1},
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray pathOf(const Document& document)
{
    return QFile::encodeName(folder().filePath(QString::fromLatin1(document.name) + QStringLiteral(".txt")));
}

// Windows-1252 prose with CR LF line ends, accents and a tab now and then.
void writeDocument(const Document& document)
{
    static const QByteArray words[] = {"Orvanta ", "installation ", "caf\xE9 ", "\x93quoted\x94 ", "\x80 49 ",
                                       "volume ",  "diskette\t",     "na\xEFve ", "the ",          "system "};
    QByteArray text;
    if (document.lineLength < 0)
        text = QByteArray(document.bytes, '\n');
    text.reserve(document.bytes + 128);
    int column = 0;
    for (std::size_t word = 0; text.size() < document.bytes; ++word) {
        const QByteArray& next = words[(word * 7 + word / 3) % std::size(words)];
        if (document.lineLength > 0 && column + next.size() > document.lineLength) {
            text += "\r\n";
            column = 0;
        }
        text += next;
        column += int(next.size());
    }
    text.truncate(document.bytes);
    QFile file(QFile::decodeName(pathOf(document)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the benchmark documents");
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

// Peak memory added by one piece of work: the high-water mark is reset to
// the present use before it starts.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusKilobytes("VmRSS");
    }
    double addedBytes() const { return double(statusKilobytes("VmHWM") - before_) * 1024.0; }

private:
    long before_ = 0;
};

// The first paint: the window is exposed, then painted through.
void paintShownWindows()
{
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
}

void flushDeletes()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

std::map<std::string, double>& meanSeconds()
{
    static std::map<std::string, double> means;
    return means;
}

void record(benchmark::State& state, const std::string& key, double seconds, double peakBytes, qsizetype bytes)
{
    meanSeconds()[key] = seconds / double(state.iterations());
    state.counters["peak_x_size"] = peakBytes / double(bytes);
    state.counters["peak_MiB"] = peakBytes / (1024.0 * 1024.0);
}

// The viewer, as a readme command opens it: Load reads and shows the
// document, then the window is shown and painted.
void ViewerLoad(benchmark::State& state, const Document& document)
{
    double total = 0;
    double peak = 0;
    for (auto _ : state) {
        gsTextFile = pathOf(document);
        gsTextTitle = "ReadME.Orv";
        const PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        FrmText& viewer = frmText();
        viewer.show();
        paintShownWindows();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        peak = std::max(peak, memory.addedBytes());
        state.SetIterationTime(seconds);
        total += seconds;
        viewer.unload();
        flushDeletes();
    }
    record(state, std::string("load/") + document.name + "/viewer", total, peak, document.bytes);
}

QPlainTextEdit* bareWidget()
{
    auto* box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->resize(512, 356);
    return box;
}

void BareLoad(benchmark::State& state, const Document& document)
{
    double total = 0;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        QFile file(QFile::decodeName(pathOf(document)));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the benchmark document");
        const QByteArray bytes = file.readAll();
        QPlainTextEdit* box = bareWidget();
        box->setPlainText(QStringDecoder("windows-1252").decode(bytes));
        box->show();
        paintShownWindows();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        peak = std::max(peak, memory.addedBytes());
        state.SetIterationTime(seconds);
        total += seconds;
        delete box;
        flushDeletes();
    }
    record(state, std::string("load/") + document.name + "/bare", total, peak, document.bytes);
}

// Scrolling: a page down and a page right, each followed by a paint, timed
// per step on a document that is already shown.
constexpr int ScrollSteps = 8;

double scrollSteps(QAbstractScrollArea& box)
{
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; step < ScrollSteps; ++step) {
        box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        box.viewport()->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e9 / ScrollSteps;
}

void ViewerScroll(benchmark::State& state, const Document& document)
{
    gsTextFile = pathOf(document);
    gsTextTitle = "ReadME.Orv";
    FrmText& viewer = frmText();
    viewer.show();
    paintShownWindows();
    QAbstractScrollArea* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !box)
            box = window->findChild<QAbstractScrollArea*>(QStringLiteral("txtText"));
    double total = 0;
    for (auto _ : state) {
        const double seconds = scrollSteps(*box);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    meanSeconds()[std::string("scroll/") + document.name + "/viewer"] = total / double(state.iterations());
    viewer.unload();
    flushDeletes();
}

void BareScroll(benchmark::State& state, const Document& document)
{
    QFile file(QFile::decodeName(pathOf(document)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the benchmark document");
    QPlainTextEdit* box = bareWidget();
    box->setPlainText(QStringDecoder("windows-1252").decode(file.readAll()));
    box->show();
    paintShownWindows();
    double total = 0;
    for (auto _ : state) {
        const double seconds = scrollSteps(*box);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    meanSeconds()[std::string("scroll/") + document.name + "/bare"] = total / double(state.iterations());
    delete box;
    flushDeletes();
}

int iterationsFor(const Document& document, bool slowWidget)
{
    if (document.bytes <= 1'000'000)
        return 40;
    if (slowWidget && document.lineLength < 0)
        return 1; // the plain widget takes most of a minute over it
    if (document.bytes >= 100'000'000 || (slowWidget && document.lineLength != 72))
        return 2;
    return 5;
}

void registerAll()
{
    for (const Document& document : documents) {
        const std::string name = document.name;
        benchmark::RegisterBenchmark(("ViewerLoad/" + name).c_str(), ViewerLoad, document)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterationsFor(document, false));
        benchmark::RegisterBenchmark(("BareLoad/" + name).c_str(), BareLoad, document)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterationsFor(document, true));
    }
    for (const Document& document : documents) {
        // Scrolling does not depend on the document's length, and lines
        // with nothing on them are no test of it.
        if (document.bytes != 10'000'000 || document.lineLength < 0)
            continue;
        const std::string name = document.name;
        benchmark::RegisterBenchmark(("ViewerScroll/" + name).c_str(), ViewerScroll, document)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark(("BareScroll/" + name).c_str(), BareScroll, document)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    }
}

void printRatios()
{
    std::printf("\nViewer time as a fraction of the bare baseline's (lower is faster):\n");
    for (const auto& [key, seconds] : meanSeconds()) {
        if (!key.ends_with("/viewer"))
            continue;
        const std::string stem = key.substr(0, key.size() - std::string("/viewer").size());
        const auto bare = meanSeconds().find(stem + "/bare");
        if (bare != meanSeconds().end() && bare->second > 0)
            std::printf("  %-26s viewer %9.2f ms  bare %9.2f ms  ratio %.3f\n", stem.c_str(), seconds * 1e3,
                        bare->second * 1e3, seconds / bare->second);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ToolkitSession session(argc, argv);
    if (!folder().isValid())
        return 1;
    for (const Document& document : documents)
        writeDocument(document);

    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
