#pragma once

#include <QDateTime>
#include <QString>

class WholeFile;

// Where an exported report is kept: an OpenDocument text in the user's documents folder named by the
// report and the moment, "Сеансы 2026-12-05 14-03-27.odt" (" (2)" and up before the extension when
// that name is taken).

// The file name for the report titled Title exported at Moment, in Folder.
QString ExportFilePath(const QString &Folder, const QString &Title, const QDateTime &Moment);
// Opens File as a new file of that name in Folder (made when missing), all or nothing: the file is
// there only once committed. False with the reason.
bool OpenExportFile(WholeFile &File,
                    const QString &Folder,
                    const QString &Title,
                    const QDateTime &Moment,
                    QString &ErrString);
// "не удалось записать файл '/home/…/Сеансы 2026-12-05 14-03-27.odt': " and the reason.
QString ExportWriteError(const QString &Path, const QString &Reason);
