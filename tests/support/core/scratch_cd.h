#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing {

// A scratch CD folder that is the current directory while it lives.
class ScratchCd {
public:
    ScratchCd();
    ~ScratchCd();
    ScratchCd(const ScratchCd&) = delete;
    ScratchCd& operator=(const ScratchCd&) = delete;

    QString path() const { return dir_.path(); }
    // Writes a file (relative to the folder), creating folders on the way.
    QString write(const QString& relativePath, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace testing
