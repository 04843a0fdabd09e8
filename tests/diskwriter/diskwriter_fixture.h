#pragma once

#include "diskwriter/session/writer_environment.h"
#include "test_files.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder with everything the writer takes from the system, all fake and
// empty: a settings file name (not written yet), device folders with no
// devices, an empty mount table, and a lock folder.
class WriterSandbox {
public:
    WriterSandbox();
    ~WriterSandbox();
    WriterSandbox(const WriterSandbox&) = delete;
    WriterSandbox& operator=(const WriterSandbox&) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString root() const { return folder_.path(); }
    QString path(const QString& name) const { return folder_.filePath(name); }
    QByteArray nativePath(const QString& name) const;

    // Writes diskwriter.ini with these lines under [DRIVES].
    bool writeSettings(const QByteArray& drivesSection) const;

    WriterEnvironment environment() const;

private:
    QTemporaryDir folder_;
};
