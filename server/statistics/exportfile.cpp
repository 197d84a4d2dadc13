#include "statistics/exportfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString ExportFilePath(const QString &Folder, const QString &Title, const QDateTime &Moment)
{
    const QString stem = Title + QLatin1Char(' ') + Moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir folder(Folder);
    QString path = folder.filePath(stem + QStringLiteral(".odt"));
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        path = folder.filePath(stem + QStringLiteral(" (") + QString::number(copy) + QStringLiteral(").odt"));
    }
    return path;
}

bool OpenExportFile(QSaveFile &File,
                    const QString &Folder,
                    const QString &Title,
                    const QDateTime &Moment,
                    QString &ErrString)
{
    if (!QDir().mkpath(Folder)) {
        ErrString = QStringLiteral("не удалось создать папку '") + QDir::toNativeSeparators(Folder) + QLatin1Char('\'');
        return false;
    }
    const QString path = ExportFilePath(Folder, Title, Moment);
    File.setFileName(path);
    if (!File.open(QIODevice::WriteOnly)) {
        ErrString = QStringLiteral("не удалось создать файл '") + QDir::toNativeSeparators(path) + QStringLiteral("': ")
                    + File.errorString();
        return false;
    }
    return true;
}

QString ExportWriteError(const QString &Path, const QString &Reason)
{
    return QStringLiteral("не удалось записать файл '") + QDir::toNativeSeparators(Path) + QStringLiteral("': ")
           + Reason;
}
