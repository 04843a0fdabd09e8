// The text viewer's Load against a bare baseline, in the same run: the
// baseline reads the same bytes, decodes them the same way and hands them
// to a plain Qt text widget (a read-only, unwrapped QPlainTextEdit), which
// it shows and paints once. Load is timed to the first painted page; for
// the viewer also until it has measured every line (the rest of its work,
// done between events after the first page). Each case records the peak
// memory it adds, as a multiple of the document's size. Both also scroll a
// page at a time and find a word that is not in the document, which takes
// a search of the whole of it. The viewer's caret blinks: what one blink
// repaints, against repainting the view. The run ends with a table of the
// figures.
#include "state/shared_state.h"
#include "ui/qt/qt_toolkit_session.h"
#include "ui/session/offscreen_notices.h"
#include "ui/text_view/text_view.h"
#include "ui/viewer/frm_text.h"

#include "painted_areas.h"
#include "peak_memory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyleHints>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

using bench::PeakMemory;

struct Document {
    const char* name;
    qsizetype bytes;
    int lineLength; // characters between line ends; 0: one line; -1: nothing but line ends
};

constexpr qsizetype Limit = MaxDocumentBytes;

// Ordinary text, and text whose lines are far longer than a screen, or
// nothing but line ends; each at 10 MB and at the largest size the viewer
// opens.
constexpr Document documents[] = {
    {"100KB", 100'000, 72},
    {"10MB", 10'000'000, 72},
    {"100MB", 100'000'000, 72},
    {"128MiB", Limit, 72},
    {"10MB_lines100K", 10'000'000, 100'000},
    {"128MiB_lines100K", Limit, 100'000},
    {"10MB_oneLine", 10'000'000, 0},
    {"128MiB_oneLine", Limit, 0},
    {"10MB_lineEndsOnly", 10'000'000, -1},
    {"128MiB_lineEndsOnly", Limit, -1},
};

// The plain widget takes minutes and tens of gigabytes over the largest
// documents of long lines or line ends only (its figures at 10 MB show
// why): it loads only ordinary text at that size.
bool bareLoads(const Document& document)
{
    return document.bytes < Limit || document.lineLength == 72;
}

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
    static const QByteArray words[] = {"Orvanta ", "installation ", "caf\xE9 ",   "\x93quoted\x94 ",
                                       "\x80 49 ", "volume ",       "diskette\t", "na\xEFve ",
                                       "the ",     "system "};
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

// The figures of one document for one of the two widgets.
struct Figures {
    double firstPage = -1;     // seconds, mean
    double ready = -1;         // seconds until every line is measured, mean
    double peakRatio = -1;     // peak memory ÷ the document's size
    double scroll = -1;        // seconds a step
    double find = -1;          // seconds a search of the whole document
    double copy = -1;          // seconds to copy all of it and paste it back
    double copyPeakRatio = -1; // peak memory of Load, a copy and a find ÷ the size
    double blinkPixels = -1;   // pixels a blink of the caret repaints
    double blink = -1;         // seconds a blink's repaint
    double pagePixels = -1;    // pixels of the whole view
    double page = -1;          // seconds a repaint of the whole view
};

std::map<std::string, Figures>& figures()
{
    static std::map<std::string, Figures> all;
    return all;
}

Figures& figuresOf(const Document& document, const char* widget)
{
    return figures()[std::string(document.name) + "/" + widget];
}

void recordPeak(benchmark::State& state, Figures& figures, double peakBytes, qsizetype bytes)
{
    figures.peakRatio = peakBytes / double(bytes);
    state.counters["peak_x_size"] = figures.peakRatio;
    state.counters["peak_MiB"] = peakBytes / (1024.0 * 1024.0);
}

TextView* shownTextView()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            if (auto* view = window->findChild<TextView*>(QStringLiteral("txtText")))
                return view;
    return nullptr;
}

// Runs the event loop until the viewer, which reads off the main thread,
// shows its document.
void waitForDocument(const FrmText& viewer)
{
    while (viewer.isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until the text view has measured every line.
void finishMeasuring(TextView& view)
{
    while (!view.isMeasured())
        QApplication::processEvents(QEventLoop::AllEvents);
}

// The viewer, as a readme command opens it: Load reads and shows the
// document, then the window is shown and painted: the first page. Then
// the events run until every line is measured.
void ViewerLoad(benchmark::State& state, const Document& document)
{
    double firstPage = 0;
    double ready = 0;
    double peak = 0;
    for (auto _ : state) {
        gsTextFile = pathOf(document);
        gsTextTitle = "ReadME.Orv";
        const PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        FrmText& viewer = frmText();
        viewer.show();
        waitForDocument(viewer);
        paintShownWindows();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        TextView* view = shownTextView();
        if (!view)
            qFatal("the viewer shows no text view");
        finishMeasuring(*view);
        ready += double(timer.nsecsElapsed()) / 1e9;
        peak = std::max(peak, memory.addedBytes());
        state.SetIterationTime(seconds);
        firstPage += seconds;
        viewer.unload();
        flushDeletes();
    }
    Figures& figures = figuresOf(document, "viewer");
    figures.firstPage = firstPage / double(state.iterations());
    figures.ready = ready / double(state.iterations());
    recordPeak(state, figures, peak, document.bytes);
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
    double firstPage = 0;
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
        firstPage += seconds;
        delete box;
        flushDeletes();
    }
    Figures& figures = figuresOf(document, "bare");
    figures.firstPage = firstPage / double(state.iterations());
    recordPeak(state, figures, peak, document.bytes);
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

// The viewer shown on `document`, measured through, for `work` on its box.
template <typename Work>
void withViewer(const Document& document, Work work)
{
    gsTextFile = pathOf(document);
    gsTextTitle = "ReadME.Orv";
    FrmText& viewer = frmText();
    viewer.show();
    waitForDocument(viewer);
    paintShownWindows();
    TextView* view = shownTextView();
    if (!view)
        qFatal("the viewer shows no text view");
    finishMeasuring(*view);
    work(*view);
    viewer.unload();
    flushDeletes();
}

template <typename Work>
void withBareWidget(const Document& document, Work work)
{
    QFile file(QFile::decodeName(pathOf(document)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the benchmark document");
    QPlainTextEdit* box = bareWidget();
    box->setPlainText(QStringDecoder("windows-1252").decode(file.readAll()));
    box->show();
    paintShownWindows();
    work(*box);
    delete box;
    flushDeletes();
}

template <typename Step>
double timeSteps(benchmark::State& state, Step step)
{
    double total = 0;
    for (auto _ : state) {
        const double seconds = step();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / double(state.iterations());
}

void ViewerScroll(benchmark::State& state, const Document& document)
{
    withViewer(document, [&](TextView& view) {
        figuresOf(document, "viewer").scroll = timeSteps(state, [&] { return scrollSteps(view); });
    });
}

void BareScroll(benchmark::State& state, const Document& document)
{
    withBareWidget(document, [&](QPlainTextEdit& box) {
        figuresOf(document, "bare").scroll = timeSteps(state, [&] { return scrollSteps(box); });
    });
}

// A word that is not in the document: the search goes through all of it
// (and, from the start, round to where it began).
const QString Absent = QStringLiteral("Zubeh\u00F6r");

// Select all, copy, and read the text back from the clipboard as a paste
// would (at least `expected` characters): what the copy costs, however it
// is shared out between the two.
template <typename Box>
double copyAll(Box& box, qsizetype expected)
{
    QElapsedTimer timer;
    timer.start();
    box.selectAll();
    box.copy();
    const qsizetype pasted = QGuiApplication::clipboard()->text().size();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (pasted < expected)
        qFatal("the copy does not hold the whole document: %lld of %lld", (long long)pasted, (long long)expected);
    QGuiApplication::clipboard()->clear();
    return seconds;
}

void ViewerCopy(benchmark::State& state, const Document& document)
{
    withViewer(document, [&](TextView& view) {
        figuresOf(document, "viewer").copy = timeSteps(state, [&] { return copyAll(view, document.bytes); });
    });
}

// The peak memory of reading a document as a user does: Load, select all,
// copy, paint, find, paint. The copy shares the document's bytes with the
// clipboard; nothing after it may copy them.
void ViewerCopyPeak(benchmark::State& state, const Document& document)
{
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        withViewer(document, [&](TextView& view) {
            view.selectAll();
            view.copy();
            view.viewport()->repaint();
            if (view.find(Absent, false) != FindResult::NotFound)
                qFatal("found a word that is not there");
            view.selectAll();
            view.copy();
            view.viewport()->repaint();
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, memory.addedBytes());
        QGuiApplication::clipboard()->clear();
    }
    Figures& figures = figuresOf(document, "viewer");
    figures.copyPeakRatio = peak / double(document.bytes);
    state.counters["peak_x_size"] = figures.copyPeakRatio;
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}

void BareCopy(benchmark::State& state, const Document& document)
{
    withBareWidget(document, [&](QPlainTextEdit& box) {
        // The plain widget hands out one character for each CR LF: nine
        // tenths of the characters at least come back.
        figuresOf(document, "bare").copy = timeSteps(state, [&] { return copyAll(box, document.bytes * 9 / 10); });
    });
}

void ViewerFind(benchmark::State& state, const Document& document)
{
    withViewer(document, [&](TextView& view) {
        figuresOf(document, "viewer").find = timeSteps(state, [&] {
            QElapsedTimer timer;
            timer.start();
            if (view.find(Absent, false) != FindResult::NotFound)
                qFatal("found a word that is not there");
            return double(timer.nsecsElapsed()) / 1e9;
        });
    });
}

void BareFind(benchmark::State& state, const Document& document)
{
    withBareWidget(document, [&](QPlainTextEdit& box) {
        figuresOf(document, "bare").find = timeSteps(state, [&] {
            QElapsedTimer timer;
            timer.start();
            box.moveCursor(QTextCursor::Start);
            if (box.find(Absent))
                qFatal("found a word that is not there");
            return double(timer.nsecsElapsed()) / 1e9;
        });
    });
}

// Runs the event loop until `done`, or gives up after five seconds.
template <typename Condition>
void waitUntil(Condition done, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            qFatal("the viewer never %s", what);
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

// A blink of the caret, in the middle of the view: the area its paint
// events cover, as the viewer's own timer makes them, then the repaint of
// that area timed, against a repaint of the whole view.
void ViewerBlink(benchmark::State& state, const Document& document)
{
    withViewer(document, [&](TextView& view) {
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(20);
        view.activateWindow();
        view.setFocus();
        waitUntil([&] { return view.hasFocus(); }, "has the focus");
        const qsizetype line = std::min(view.firstVisibleLine() + 5, view.lineCount() - 1);
        const qsizetype at = std::min(view.lineStart(line) + 30, view.lineEnd(line));
        view.select(at, at);
        waitUntil([&] { return !view.isCaretOn(); }, "blinks");
        QRect blinked;
        {
            const PaintedAreas painted(view.viewport());
            waitUntil([&] { return view.isCaretOn() && !painted.areas().isEmpty(); }, "repaints its caret");
            blinked = painted.united();
        }
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
        Figures& figures = figuresOf(document, "viewer");
        figures.blinkPixels = double(blinked.width()) * blinked.height();
        figures.pagePixels = double(view.viewport()->width()) * view.viewport()->height();
        figures.blink = timeSteps(state, [&] {
            QElapsedTimer timer;
            timer.start();
            view.viewport()->repaint(blinked);
            return double(timer.nsecsElapsed()) / 1e9;
        });
        constexpr int PageRepaints = 20;
        QElapsedTimer timer;
        timer.start();
        for (int repaint = 0; repaint < PageRepaints; ++repaint)
            view.viewport()->repaint();
        figures.page = double(timer.nsecsElapsed()) / 1e9 / PageRepaints;
        state.counters["blink_px"] = figures.blinkPixels;
        state.counters["page_px"] = figures.pagePixels;
        state.counters["page_ms"] = figures.page * 1e3;
    });
}

int iterationsFor(const Document& document, bool slowWidget)
{
    if (document.bytes <= 1'000'000)
        return 40;
    if (slowWidget && document.lineLength < 0)
        return 1; // the plain widget takes most of a minute over it
    if (slowWidget && (document.bytes >= 100'000'000 || document.lineLength != 72))
        return 2;
    return 5;
}

void registerAll()
{
    for (const Document& document : documents) {
        const std::string name = document.name;
        benchmark::RegisterBenchmark(("ViewerLoad/" + name).c_str(), ViewerLoad, document)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterationsFor(document, false));
        if (bareLoads(document))
            benchmark::RegisterBenchmark(("BareLoad/" + name).c_str(), BareLoad, document)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterationsFor(document, true));
    }
    for (const Document& document : documents) {
        // Scrolling does not depend on the document's length, and lines
        // with nothing on them are no test of it.
        if (document.bytes != 10'000'000 || document.lineLength < 0)
            continue;
        const std::string name = document.name;
        benchmark::RegisterBenchmark(("ViewerScroll/" + name).c_str(), ViewerScroll, document)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BareScroll/" + name).c_str(), BareScroll, document)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    // Copying everything: at 10 MB against the plain widget, and at the limit.
    const Document& ordinary = documents[1];
    const Document& largest = documents[3];
    for (const Document* document : {&ordinary, &largest})
        benchmark::RegisterBenchmark((std::string("ViewerCopy/") + document->name).c_str(), ViewerCopy, *document)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    benchmark::RegisterBenchmark((std::string("ViewerCopyPeak/") + largest.name).c_str(), ViewerCopyPeak, largest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark((std::string("BareCopy/") + ordinary.name).c_str(), BareCopy, ordinary)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    // A blink of the caret, where the lines in view are short, long or one.
    for (const Document& document : documents)
        if (document.bytes == 10'000'000 && document.lineLength >= 0)
            benchmark::RegisterBenchmark((std::string("ViewerBlink/") + document.name).c_str(), ViewerBlink, document)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(200);
    // Finding: through the whole of the largest ordinary document.
    benchmark::RegisterBenchmark((std::string("ViewerFind/") + largest.name).c_str(), ViewerFind, largest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark((std::string("BareFind/") + largest.name).c_str(), BareFind, largest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

std::string milliseconds(double seconds)
{
    if (seconds < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.2f ms" : seconds < 10 ? "%.1f ms" : "%.0f ms", seconds * 1e3);
    return text;
}

std::string microseconds(double seconds)
{
    if (seconds < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

std::string number(double value, const char* format)
{
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printTable()
{
    std::printf("\nLoad: the first painted page; the viewer also until every line is measured;\n"
                "peak memory as a multiple of the document's size; the viewer's first page as a\n"
                "fraction of the plain widget's (lower is faster):\n");
    std::printf("  %-20s %12s %12s %10s %12s %10s %10s\n", "document", "first page", "measured", "peak/size",
                "bare page", "bare peak", "ratio");
    for (const Document& document : documents) {
        const Figures& viewer = figuresOf(document, "viewer");
        const Figures& bare = figuresOf(document, "bare");
        std::printf("  %-20s %12s %12s %10s %12s %10s %10s\n", document.name, milliseconds(viewer.firstPage).c_str(),
                    milliseconds(viewer.ready).c_str(), number(viewer.peakRatio, "%.2f").c_str(),
                    milliseconds(bare.firstPage).c_str(), number(bare.peakRatio, "%.1f").c_str(),
                    bare.firstPage > 0 ? number(viewer.firstPage / bare.firstPage, "%.4f").c_str() : "-");
    }
    std::printf("\nA page down and a page right, painted; a search of the whole document; copying\n"
                "all of it and pasting it back:\n");
    std::printf("  %-20s %12s %12s %12s %12s %12s %12s\n", "document", "scroll", "bare scroll", "find", "bare find",
                "copy", "bare copy");
    for (const Document& document : documents) {
        const Figures& viewer = figuresOf(document, "viewer");
        const Figures& bare = figuresOf(document, "bare");
        if (std::max({viewer.scroll, viewer.find, viewer.copy, bare.scroll, bare.find, bare.copy}) < 0)
            continue;
        std::printf("  %-20s %12s %12s %12s %12s %12s %12s\n", document.name, milliseconds(viewer.scroll).c_str(),
                    milliseconds(bare.scroll).c_str(), milliseconds(viewer.find).c_str(),
                    milliseconds(bare.find).c_str(), milliseconds(viewer.copy).c_str(),
                    milliseconds(bare.copy).c_str());
    }
    std::printf("\nPeak memory of Load, a copy of everything, a find and a paint, as a multiple\n"
                "of the document's size:\n");
    for (const Document& document : documents)
        if (figuresOf(document, "viewer").copyPeakRatio >= 0)
            std::printf("  %-20s %10s\n", document.name,
                        number(figuresOf(document, "viewer").copyPeakRatio, "%.2f").c_str());
    std::printf("\nA blink of the caret: the pixels it repaints and the time, against a repaint\n"
                "of the whole view:\n");
    std::printf("  %-20s %12s %12s %12s %12s\n", "document", "blink px", "blink", "view px", "view");
    for (const Document& document : documents) {
        const Figures& viewer = figuresOf(document, "viewer");
        if (viewer.blink >= 0)
            std::printf("  %-20s %12s %12s %12s %12s\n", document.name, number(viewer.blinkPixels, "%.0f").c_str(),
                        microseconds(viewer.blink).c_str(), number(viewer.pagePixels, "%.0f").c_str(),
                        microseconds(viewer.page).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtToolkitSession session(argc, argv);
    dropOffscreenNotices();
    if (!folder().isValid())
        return 1;
    for (const Document& document : documents)
        writeDocument(document);

    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
