#pragma once

#include "diskwriter/command_line.h"
#include "diskwriter/drive_lock.h"
#include "diskwriter/write_preparation.h"
#include "diskwriter/writer_environment.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The writer's window: it names the image and the drive in its title,
// writes at once when the drive is free, shows the progress of writing and
// verifying, and ends with the result and a Close button. It stays open
// until the user closes it (or, with --close-when-done, closes itself).
//
// When another writer holds the drive, it says so and waits, with Cancel;
// once the drive is free it asks the user to insert the diskette for its
// own image and to click Start, since the diskette in the drive is the one
// just written.
//
// With the system's disk service, a writer that finds no floppy drive
// waits for one to be plugged in; one pulled out while it writes is
// reported as removed, whatever the writing made of it.
//
// The writing runs in a thread of its own, so the window stays responsive
// while a slow drive works; Cancel is looked at between chunks.
class WriterWindow : public QWidget {
    Q_OBJECT
public:
    enum class Stage {
        NotStarted,
        WaitingForDrive,
        Waiting,
        Asking,
        Writing,
        Finished
    };
    Q_ENUM(Stage)

    WriterWindow(CommandLine commandLine, WriterEnvironment environment, QWidget* parent = nullptr);
    ~WriterWindow() override;

    // Checks, locks the drive and writes or waits. Call once, after show().
    void start();

    Stage stage() const { return stage_; }
    // The end of the run, once the stage is Finished.
    std::optional<WriteResult> result() const { return result_; }
    // The program's exit status: the outcome, or Cancelled when the window
    // was closed before the run ended.
    int exitCode() const;

signals:
    void stageChanged(WriterWindow::Stage stage);
    void finished(int exitCode, const QString& message);
    // The writer found no floppy drive and waits for one to be plugged in.
    void waitingForDrive(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void prepareAndLock();
    void lookForDrive();
    void pollLock();
    void beginWriting();
    void cancel();
    void writingDone();
    std::optional<WriteResult> removedWhileWriting() const;
    void showProgress(int phase, qint64 done, qint64 total);
    void showWaiting(const QByteArray& holderImage);
    WriteResult lockRefused() const;
    void finish(const WriteResult& result);
    void setMessage(const QString& text);
    QString shownTarget() const;
    void setStage(Stage stage);
    void showButtons(bool startButton, bool cancelButton, bool closeButton);

    CommandLine commandLine_;
    WriterEnvironment environment_;
    PreparedWrite prepared_;
    std::unique_ptr<DriveLock> lock_;
    QTimer pollTimer_;
    std::unique_ptr<TargetIo> io_;
    QThread* worker_ = nullptr;
    std::atomic_bool cancelRequested_{false};
    WriteResult workerResult_;
    std::optional<WriteResult> result_;
    Stage stage_ = Stage::NotStarted;
    bool closeWhenStopped_ = false;
    bool watchingRemoval_ = false; // the disk service watches the target for being pulled out

    QLabel* message_;
    QProgressBar* progress_;
    QPushButton* startButton_;
    QPushButton* cancelButton_;
    QPushButton* closeButton_;
};
