/*
 * Writes the program's text files with POSIX calls and turns each failure into a Russian message
 * through ErrorDescription. OpenFileForWrite drives the main path: it may first rename the old
 * file to its backup, then calls OpenLocked, which opens the file, takes a non-blocking exclusive
 * flock and only then empties it. A busy file is retried after PauseBeforeRetry, and other
 * failures go to OpenFailed, which puts the backup back. The other functions stand alone: a whole
 * rewrite cut to length, an append that is taken back when cut short, a tail patch guarded by the
 * file's size, backup renames and folder creation.
 */
#include "textfiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// With Retry there are up to 100 attempts with 99 pauses between them, so about 297 seconds of
// waiting before FileBusy.
constexpr int BusyPauseMs = 3000;
constexpr int RetryAttempts = 100;
// New files and folders get every permission that the user's umask leaves.
constexpr mode_t NewFileMode = 0666;
constexpr mode_t NewFolderMode = 0777;

// Busy, missing and permission errors get their own texts; any other code falls back to the
// system's strerror text in the local 8-bit encoding.
QString ErrorDescription(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Отказано в доступе");
    case ENOENT:
        return QStringLiteral("Путь не найден");
    case EWOULDBLOCK:
        return QStringLiteral("Файл занят другим процессом");
    case EISDIR:
        return QStringLiteral("Это папка, а не файл");
    case ENOTDIR:
        return QStringLiteral("Часть пути не является папкой");
    case ENOSPC:
        return QStringLiteral("Нет места на диске");
    case EROFS:
        return QStringLiteral("Файловая система доступна только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода");
    case EFBIG:
        return QStringLiteral("Превышен допустимый размер файла");
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The path in the file system's encoding, as the POSIX calls take it.
QByteArray Native(const QString &name)
{
    return QFile::encodeName(name);
}

// Errors that mean another holder has the file; EWOULDBLOCK is what flock with LOCK_NB returns for
// a lock held elsewhere.
bool IsBusy(int error)
{
    return error == EWOULDBLOCK || error == EBUSY || error == ETXTBSY;
}

// Opens and locks FileName; a file that is not appended to is emptied only once the lock is held.
// Result: the descriptor, or -1 with the error number in error.
int OpenLocked(const QString &FileName, bool Append, int &error)
{
    // There is no O_TRUNC, so the open leaves the old content in place; a missing file is created
    // even when the lock fails afterwards.
    const int fd =
        ::open(Native(FileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (Append ? O_APPEND : 0), NewFileMode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The short-circuit runs ftruncate only once flock has succeeded; errno then belongs to
    // whichever call failed, and the descriptor is closed so that none is left open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (!Append && ::ftruncate(fd, 0) != 0)) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The pause between two attempts on a busy file; other events of the program run meanwhile.
void PauseBeforeRetry()
{
    // Without a QCoreApplication there is no event loop to run, so the thread just sleeps.
    if (QCoreApplication::instance() == nullptr) {
        QThread::msleep(BusyPauseMs);
        return;
    }
    // Other slots and events run during the pause, so a caller must expect the program's state to
    // change before the next attempt.
    QEventLoop loop;
    QTimer::singleShot(BusyPauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

qint16 OpenFailed(const QString &FileName, const QString &description, QString &ErrString, bool &Backup)
{
    ErrString = QStringLiteral("Ошибка открытия файла '") + FileName + QStringLiteral("' на запись: ") + description;
    // The backup goes back in place; when even that fails, the caller learns that only the backup
    // holds the old content.
    if (Backup) {
        QString restoreError;
        if (RestoreBackupFile(FileName, restoreError)) {
            // The backup is back under FileName, so no separate backup copy remains for the caller
            // to mention.
            Backup = false;
        } else {
            ErrString += QStringLiteral("\r\n") + restoreError;
        }
    }
    return FileOpenFailed;
}

// Continues from where a partial write stopped, and retries a write interrupted by a signal
// (EINTR).
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno != EINTR) {
            return false;
        }
        done += written > 0 ? written : 0;
    }
    return true;
}

// Whether the file of fd is empty or ends with a line end; a file that cannot be read (opened for
// writing only) is taken as ending well.
bool EndsWithLineEnd(int fd, off_t size)
{
    // pread reads the last byte without moving the offset. For "abc" (size 3) it reads 'c', so the
    // result is false. Only '\n' is checked, so a file ending in "\r\n" counts as ending well.
    char last = '\n';
    return size == 0 || ::pread(fd, &last, 1, size - 1) != 1 || last == '\n';
}

// Opens FileName for appending, readable too where it may be, and takes its lock when no one else
// holds it. Result: the descriptor, or -1 with the error number in error.
int OpenForAppend(const QString &FileName, int &error)
{
    constexpr int Flags = O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(Native(FileName).constData(), O_RDWR | Flags, NewFileMode);
    // A file that may only be written is opened write-only; pread then fails on it, and
    // EndsWithLineEnd takes it as ending well.
    if (fd < 0 && errno == EACCES) {
        fd = ::open(Native(FileName).constData(), O_WRONLY | Flags, NewFileMode);
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // A lock held by someone else is not a failure here: the descriptor comes back without the
    // lock and the append goes ahead.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !IsBusy(errno)) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// One folder of a path: kept when it is there, created when missing.
bool MakeFolder(const QString &folder, int &error)
{
    struct stat info
    {
    };

    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (::stat(Native(folder).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return true;
        }
        error = ENOTDIR;
        return false;
    }
    // EEXIST is accepted because another process may create the folder between the stat and the
    // mkdir.
    if (::mkdir(Native(folder).constData(), NewFolderMode) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}
} // namespace

qint16 OpenFileForWrite(const QString &FileName,
                        std::unique_ptr<QFile> &File,
                        QString &ErrString,
                        bool Append,
                        bool &Backup,
                        bool Retry,
                        bool RetryOnAnyError)
{
    // Closing an earlier file drops its flock first; a second open of the same file would
    // otherwise find it busy, since flock locks on separate opens conflict even within one
    // process.
    File.reset();
    // A backup is made only when not appending and the file exists, so Backup comes back false for
    // a new file.
    Backup = Backup && !Append && QFileInfo::exists(FileName);
    if (Backup && !MakeBackupFile(FileName, ErrString)) {
        Backup = false;
        return FileBusy;
    }
    // A file that exists and would be emptied is not waited for: its holder is still using it.
    const bool replacing = !Append && !Backup && QFileInfo::exists(FileName);
    const int attempts = Retry ? RetryAttempts : 1;
    for (int attempt = 1;; ++attempt) {
        int error = 0;
        const int fd = OpenLocked(FileName, Append, error);
        if (fd >= 0) {
            auto file = std::make_unique<QFile>(FileName);
            const QIODevice::OpenMode mode = Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly;
            // With AutoCloseHandle the QFile owns fd, and destroying it closes fd and releases the
            // lock; only when QFile refuses fd does this code close fd itself.
            if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return OpenFailed(FileName, file->errorString(), ErrString, Backup);
            }
            File = std::move(file);
            return FileOpened;
        }
        const bool busy = IsBusy(error);
        // Failing at once applies to a busy file that would be emptied, and to any other error
        // unless RetryOnAnyError. Everything else retries; with Retry false a busy appended file
        // gets one attempt and ends as FileBusy.
        if ((busy && replacing) || (!busy && !RetryOnAnyError)) {
            return OpenFailed(FileName, ErrorDescription(error), ErrString, Backup);
        }
        // The last attempt is not followed by a pause.
        if (attempt >= attempts) {
            break;
        }
        PauseBeforeRetry();
    }
    // The backup is not put back on this path, so Backup stays true and the old content remains
    // under the backup name.
    ErrString = QStringLiteral("Файл '") + FileName + QStringLiteral("' заблокирован!");
    return FileBusy;
}

bool WriteTextFile(const QString &FileName, const QString &Text, QString &ErrString)
{
    return WriteTextFile(FileName, Text.toUtf8(), ErrString);
}

bool WriteTextFile(const QString &FileName, const QByteArray &Utf8Text, QString &ErrString)
{
    const int fd = ::open(Native(FileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, NewFileMode);
    if (fd < 0) {
        ErrString = ErrorDescription(errno);
        return false;
    }
    const QByteArray lineEnd("\r\n");
    // The new content is written over the old, then ftruncate cuts off the rest: with 10 old bytes
    // and the text "ab", the file becomes "ab\r\n", 4 bytes.
    bool ok = WriteAll(fd, Utf8Text) && WriteAll(fd, lineEnd)
              && ::ftruncate(fd, static_cast<off_t>(Utf8Text.size() + lineEnd.size())) == 0;
    // The error of the failed step is kept; a failing close replaces it only when every earlier
    // step succeeded.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ErrString = ok ? QString() : ErrorDescription(error);
    return ok;
}

bool AppendWhole(const QString &FileName, const QByteArray &Bytes, QString &ErrString)
{
    int error = 0;
    const int fd = OpenForAppend(FileName, error);
    if (fd < 0) {
        ErrString = QStringLiteral("Ошибка открытия файла '") + FileName + QStringLiteral("' на запись: ")
                    + ErrorDescription(error);
        return false;
    }

    struct stat before
    {
    };

    // The size before writing is the point a cut-short append is rolled back to.
    bool ok = ::fstat(fd, &before) == 0;
    error = errno;
    QByteArray bytes = Bytes;
    if (ok && !EndsWithLineEnd(fd, before.st_size)) {
        bytes.prepend("\r\n");
    }
    // done counts every byte actually written, including a prepended CR LF.
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno != EINTR) {
            ok = false;
            error = errno;
        }
        done += written > 0 ? written : 0;
    }

    struct stat after
    {
    };

    // What got in of a line cut short goes, unless the file has changed under it meanwhile.
    if (!ok && done > 0 && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + done) {
        // With 100 bytes before and 30 written, a size of 130 shows no one else wrote, and the
        // file goes back to 100. At 150 it is left as it is. The result of ftruncate is ignored,
        // and the write error is what gets reported.
        static_cast<void>(::ftruncate(fd, before.st_size));
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ErrString =
            QStringLiteral("Ошибка записи в файл '") + FileName + QStringLiteral("': ") + ErrorDescription(error);
    }
    return ok;
}

bool CreateEmptyFile(const QString &FileName, QString &ErrString)
{
    // Neither O_TRUNC nor O_EXCL is given, so an existing file is neither emptied nor refused;
    // errno comes from whichever of open or close failed.
    const int fd = ::open(Native(FileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, NewFileMode);
    if (fd < 0 || ::close(fd) != 0) {
        ErrString = ErrorDescription(errno);
        return false;
    }
    ErrString.clear();
    return true;
}

FilePatch
PatchFileTail(const QString &FileName, qint64 OldSize, qint64 Offset, const QByteArray &Tail, QString &ErrString)
{
    // Without O_CREAT a missing file makes the open fail and counts as Stale instead of being
    // created.
    const int fd = ::open(Native(FileName).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return FilePatch::Stale;
    }

    struct stat info
    {
    };

    // With OldSize 1000, Offset 900 and a 150-byte Tail, bytes 900 to 1049 are rewritten; a file
    // that now holds 1010 bytes is Stale and left untouched.
    if (::fstat(fd, &info) != 0 || info.st_size != OldSize || Offset < 0 || Offset > OldSize) {
        ::close(fd);
        return FilePatch::Stale;
    }
    bool ok = true;
    qsizetype done = 0;
    while (ok && done < Tail.size()) {
        const ssize_t written = ::pwrite(fd,
                                         Tail.constData() + done,
                                         static_cast<size_t>(Tail.size() - done),
                                         static_cast<off_t>(Offset + done));
        if (written < 0 && errno != EINTR) {
            ok = false;
        }
        done += written > 0 ? written : 0;
    }
    // A shorter tail drops the old bytes after it: Offset 900 with a 50-byte Tail leaves 950
    // bytes.
    ok = ok && ::ftruncate(fd, static_cast<off_t>(Offset + Tail.size())) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ErrString = ErrorDescription(error);
        return FilePatch::Failed;
    }
    return FilePatch::Patched;
}

QString GetBackupFileName(const QString &FileName)
{
    // "/logs/qm.old/data" gives "/logs/qm.old/data.bak", because the point lies before the last
    // slash. "/home/.profile" gives "/home/.bak".
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype point = FileName.lastIndexOf(QLatin1Char('.'));
    if (point > slash) {
        return FileName.left(point + 1) + QStringLiteral("bak");
    }
    return FileName + QStringLiteral(".bak");
}

bool MakeBackupFile(const QString &FileName, QString &ErrString)
{
    const QString backup = GetBackupFileName(FileName);
    // "x.bak" is its own backup name: renaming it onto itself would later empty the only copy.
    if (backup == FileName) {
        ErrString = QStringLiteral("Ошибка создания BAK-файла: файл '") + FileName
                    + QStringLiteral("' сам является BAK-файлом");
        return false;
    }
    // rename replaces an older backup in one step, but fails with EXDEV when the backup name lies
    // on another file system.
    if (::rename(Native(FileName).constData(), Native(backup).constData()) != 0) {
        ErrString = QStringLiteral("Ошибка создания BAK-файла: ") + ErrorDescription(errno);
        return false;
    }
    return true;
}

bool RestoreBackupFile(const QString &FileName, QString &ErrString)
{
    const QString backup = GetBackupFileName(FileName);
    // A missing backup gets its own message instead of rename's error text.
    if (!QFileInfo::exists(backup)) {
        ErrString = QStringLiteral("Файл '") + backup + QStringLiteral("' не найден!");
        return false;
    }
    if (::rename(Native(backup).constData(), Native(FileName).constData()) != 0) {
        ErrString = QStringLiteral("Ошибка восстановления файла '") + FileName + QStringLiteral("' из BAK-файла: ")
                    + ErrorDescription(errno);
        return false;
    }
    return true;
}

bool MakeDirectoryPath(const QString &Path, QString &ErrText)
{
    // An empty Path skips every step and reports ENOENT, "Путь не найден".
    int error = ENOENT;
    bool ok = !Path.isEmpty();
    // Each slash ends a prefix: "a/b/c" makes "a", then "a/b", and the step below makes "a/b/c". A
    // leading slash (index 0) stands for the root and is skipped.
    for (qsizetype slash = Path.indexOf(QLatin1Char('/')); ok && slash >= 0;
         slash = Path.indexOf(QLatin1Char('/'), slash + 1)) {
        ok = slash == 0 || MakeFolder(Path.left(slash), error);
    }
    if (ok && !Path.endsWith(QLatin1Char('/'))) {
        ok = MakeFolder(Path, error);
    }
    if (!ok) {
        ErrText = QStringLiteral("Ошибка создания папки '") + Path + QStringLiteral("': ") + ErrorDescription(error);
    }
    return ok;
}
