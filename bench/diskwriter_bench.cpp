// The diskette writer's cost: reading, checking, writing and verifying a
// 1.44 MB image to a file, against copying the same bytes to a file with a
// plain read/write loop, in the same run and on the same file system (the
// current folder's); and the whole program, in the terminal and in its
// window.

#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/engine/posix_target_io.h"
#include "diskwriter/session/diskette_image.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 imageSize = 1474560;

// A 1.44 MB image and a target in a fresh folder under the current one.
class BenchFiles {
public:
    BenchFiles() : folder_(QDir::currentPath() + QStringLiteral("/diskwriter-bench-XXXXXX"))
    {
        QByteArray bytes(imageSize, Qt::Uninitialized);
        for (qint64 i = 0; i < imageSize; ++i)
            bytes[i] = char((i * 131 + i / 512) & 0xff);
        QFile file(folder_.filePath(QStringLiteral("DISK0.DSK")));
        ok_ = folder_.isValid() && file.open(QIODevice::WriteOnly) && file.write(bytes) == imageSize;
    }

    bool ok() const { return ok_; }
    QByteArray image() const { return QFile::encodeName(folder_.filePath(QStringLiteral("DISK0.DSK"))); }
    QByteArray target() const { return QFile::encodeName(folder_.filePath(QStringLiteral("drive.img"))); }

private:
    QTemporaryDir folder_;
    bool ok_ = false;
};

// What a run of the writer does after its window has started: read and
// check the image, write it with the first sector last, flush, drop the
// cache and read everything back.
void writeAndVerify(benchmark::State& state)
{
    const BenchFiles files;
    if (!files.ok()) {
        state.SkipWithError("cannot make the bench files");
        return;
    }
    const std::atomic_bool cancel{false};
    for (auto _ : state) {
        const OrRefusal<QByteArray> image = loadDisketteImage(files.image());
        PosixTargetIo io;
        DisketteWriter writer(io, MountSources{});
        WriteRequest request;
        request.image = image.ok() ? *image : QByteArray();
        request.targetPath = files.target();
        request.mayCreate = true;
        const WriteResult result = writer.run(request, {}, cancel);
        if (!result.succeeded()) {
            state.SkipWithError(qPrintable(result.message));
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}

// The baseline: the same bytes from the image file to the target file in
// chunks of the writer's size; with a final fsync when the argument is 1.
void plainCopy(benchmark::State& state)
{
    const BenchFiles files;
    if (!files.ok()) {
        state.SkipWithError("cannot make the bench files");
        return;
    }
    const bool sync = state.range(0) != 0;
    QByteArray buffer(DisketteWriter::chunkSize, Qt::Uninitialized);
    for (auto _ : state) {
        const int in = ::open(files.image().constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(files.target().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        bool failed = in < 0 || out < 0;
        while (!failed) {
            const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
            if (got <= 0) {
                failed = got < 0;
                break;
            }
            failed = ::write(out, buffer.constData(), size_t(got)) != got;
        }
        if (sync && !failed)
            failed = ::fsync(out) != 0;
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
        if (failed) {
            state.SkipWithError("copying failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}

// The program itself, from start to end, as a user runs it: in the terminal
// (arg 0, standard error a pipe, as a script has it) and in its window (arg
// 1, on the offscreen platform, closing when done). Both run the same write
// session: the terminal must cost no more than the window.
void programRun(benchmark::State& state)
{
    const BenchFiles files;
    const QString folder = QFileInfo(QFile::decodeName(files.image())).absolutePath();
    QFile settings(folder + QStringLiteral("/diskwriter.ini"));
    if (!files.ok() || !settings.open(QIODevice::WriteOnly) || settings.write("[DRIVES]\nA=drive.img\n") < 0
        || !QDir(folder).mkdir(QStringLiteral("locks"))
        || !QFile::setPermissions(folder + QStringLiteral("/locks"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        state.SkipWithError("cannot make the bench files");
        return;
    }
    settings.close();
    const bool window = state.range(0) != 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (window)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/locks"));
    const QStringList arguments{window ? QStringLiteral("--close-when-done") : QStringLiteral("--no-window"),
                                QStringLiteral("DISK0.DSK"), QStringLiteral("A:")};
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(ORVWIN_DISKWRITER_PROGRAM), arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}

} // namespace

BENCHMARK(writeAndVerify)->Name("WriteAndVerify/1.44MB")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plainCopy)->Name("PlainCopy/1.44MB")->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plainCopy)->Name("PlainCopyAndFsync/1.44MB")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(programRun)->Name("Program/terminal")->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(programRun)->Name("Program/window")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
