// The settings reader on the largest settings file it reads (16 MiB):
// 4.2 million "K=v" lines as Windows-1252, and the same lines saved as
// UTF-8 and UTF-16 with a byte-order mark. Each case reads the file and
// asks it a key that is missing (the whole file searched) and the first
// one, as start-up does, and records the peak memory that adds, as a
// multiple of the file's size; the reader promises at most 4.
#include "cd/ini_file.h"

#include "peak_memory.h"

#include <QByteArray>
#include <QFile>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

namespace {

using bench::PeakMemory;

enum class Kind {
    Ansi,
    Utf8,
    Utf16
};

// Writes the file of `kind`, MaxIniFileBytes long at most, and returns its path.
QByteArray writeSettings(Kind kind)
{
    const char* names[] = {"ini-bench-ansi.ini", "ini-bench-utf8.ini", "ini-bench-utf16.ini"};
    const QByteArray path = names[int(kind)];
    QByteArray bytes;
    if (kind == Kind::Utf16) {
        const qsizetype lines = (MaxIniFileBytes - 2) / 10; // "K=v\r\n" in UTF-16
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(QStringLiteral("K=v\r\n").repeated(lines));
    } else {
        const QByteArray mark = kind == Kind::Utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        bytes = mark + QByteArray("[S]\nK=v\n") + QByteArray("K=v\n").repeated((MaxIniFileBytes - 16) / 4);
    }
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the benchmark's settings file");
    return path;
}

void BM_ReadLargestSettingsFile(benchmark::State& state, Kind kind)
{
    const QByteArray path = writeSettings(kind);
    const qint64 size = QFile(QString::fromLatin1(path)).size();
    const QByteArray section = kind == Kind::Utf16 ? QByteArray() : QByteArray("S");
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        {
            const IniFileRead read = readIniFile(path);
            if (!read.ini || read.ini->entry(section, "MISSING") || read.ini->entry(section, "K") != "v")
                state.SkipWithError("the file did not read as written");
            benchmark::DoNotOptimize(read);
            peak = std::max(peak, memory.addedBytes());
        }
    }
    state.counters["peak_x_size"] = peak / double(size);
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    QFile::remove(QString::fromLatin1(path));
}
BENCHMARK_CAPTURE(BM_ReadLargestSettingsFile, windows_1252, Kind::Ansi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLargestSettingsFile, utf8_with_mark, Kind::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLargestSettingsFile, utf16_with_mark, Kind::Utf16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
