#include "wholefile.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The folder's entry for the renamed file reaches the disk too, so that a power cut does not bring
// the old file back. A file system that cannot sync a folder says EINVAL; nothing more can be done.
bool SyncFolder(const QString &FileName, QString &Reason)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(FileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Reason = qt_error_string(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) {
        Reason = qt_error_string(errno);
    }
    ::close(fd);
    return synced;
}
} // namespace

WholeFile::~WholeFile()
{
    Cancel();
}

bool WholeFile::Open(const QString &FileName, QString &Reason)
{
    m_failed = false;
    m_file.setFileName(FileName);
    if (!m_file.open(QIODevice::WriteOnly)) {
        Reason = m_file.errorString();
        return false;
    }
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString WholeFile::FileName() const
{
    return m_file.fileName();
}

bool WholeFile::Commit(QString &Reason)
{
    if (m_failed) {
        return Fail(errorString(), Reason);
    }
    if (::fdatasync(m_file.handle()) != 0) {
        return Fail(qt_error_string(errno), Reason);
    }
    close();
    if (!m_file.commit()) {
        Reason = m_file.errorString();
        return false;
    }
    return SyncFolder(m_file.fileName(), Reason);
}

void WholeFile::Cancel()
{
    close();
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();
    }
}

bool WholeFile::Save(const QString &FileName, const QByteArray &Bytes, QString &Reason)
{
    WholeFile file;
    if (!file.Open(FileName, Reason)) {
        return false;
    }
    if (file.write(Bytes) != Bytes.size()) {
        return file.Fail(file.errorString(), Reason);
    }
    return file.Commit(Reason);
}

qint64 WholeFile::readData(char *Data, qint64 MaxSize)
{
    Q_UNUSED(Data);
    Q_UNUSED(MaxSize);
    return -1;
}

qint64 WholeFile::writeData(const char *Data, qint64 Size)
{
    if (m_failed) {
        return -1;
    }
    // A short write (the disk filled up in the middle) is tried on, so that the call that cannot
    // go on tells why.
    for (qint64 written = 0; written < Size;) {
        const ssize_t done = ::write(m_file.handle(), Data + written, size_t(Size - written));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            setErrorString(done < 0 ? qt_error_string(errno) : qt_error_string(ENOSPC));
            m_failed = true;
            return -1;
        }
        written += done;
    }
    return Size;
}

bool WholeFile::Fail(const QString &Why, QString &Reason)
{
    Reason = Why;
    Cancel();
    return false;
}
