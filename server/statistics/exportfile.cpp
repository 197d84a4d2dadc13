/*
 * Names an export file, opens it and words its errors. OpenExportFile makes the folder, picks a
 * free name through ExportFilePath and opens it through WholeFile; ExportWriteError words a later
 * write failure with the same native-separator path.
 */
#include "statistics/exportfile.h"

#include "wholefile.h"

#include <QDir>
#include <QFileInfo>

QString ExportFilePath(const QString &Folder, const QString &Title, const QDateTime &Moment)
{
    const QString stem = Title + QLatin1Char(' ') + Moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir folder(Folder);
    QString path = folder.filePath(stem + QStringLiteral(".odt"));
    // Example: when both stem.odt and stem (2).odt exist, the loop tries " (3)" and returns it.
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        path = folder.filePath(stem + QStringLiteral(" (") + QString::number(copy) + QStringLiteral(").odt"));
    }
    return path;
}

bool OpenExportFile(WholeFile &File,
                    const QString &Folder,
                    const QString &Title,
                    const QDateTime &Moment,
                    QString &ErrString)
{
    // mkpath also succeeds when the folder already exists, so only a failure to create it stops
    // here.
    if (!QDir().mkpath(Folder)) {
        ErrString = QStringLiteral("не удалось создать папку '") + QDir::toNativeSeparators(Folder) + QLatin1Char('\'');
        return false;
    }
    const QString path = ExportFilePath(Folder, Title, Moment);
    QString reason;
    if (!File.Open(path, reason)) {
        ErrString = QStringLiteral("не удалось создать файл '") + QDir::toNativeSeparators(path) + QStringLiteral("': ")
                    + reason;
        return false;
    }
    return true;
}

QString ExportWriteError(const QString &Path, const QString &Reason)
{
    return QStringLiteral("не удалось записать файл '") + QDir::toNativeSeparators(Path) + QStringLiteral("': ")
           + Reason;
}
