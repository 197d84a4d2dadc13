#pragma once

#include "quillmarsh_common_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

// A file replaced whole or not at all: the bytes go into a new file beside it, which takes the name
// only once every byte is on the disk. QSaveFile alone is not enough: it buffers, and on this Qt
// its commit renames the new file over the old one even when the last buffered write failed (a
// full disk), leaving it empty or cut; a short write gives no reason either. Here every write goes
// straight to the file, and every failure comes back with the system's reason.
class QUILLMARSH_COMMON_EXPORT WholeFile final : public QIODevice
{
public:
    WholeFile() = default;
    ~WholeFile() override;
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Starts the new file for FileName; false with the reason.
    bool Open(const QString &FileName, QString &Reason);
    QString FileName() const;
    // Puts the new file in place once every byte written reached the disk; otherwise the old file
    // stays as it was, the new one goes, and Reason says why (the first write that failed).
    bool Commit(QString &Reason);
    // The new file goes; the old one stays as it was.
    void Cancel();

    // Replaces FileName with Bytes, whole or not at all; false with the reason.
    static bool Save(const QString &FileName, const QByteArray &Bytes, QString &Reason);

protected:
    qint64 readData(char *Data, qint64 MaxSize) override;
    qint64 writeData(const char *Data, qint64 Size) override;

private:
    bool Fail(const QString &Why, QString &Reason);

    QSaveFile m_file;
    // A write failed: nothing more is written and the file is never committed.
    bool m_failed = false;
};
