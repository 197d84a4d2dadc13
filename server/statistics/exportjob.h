#pragma once

#include "statistics/odtwriter.h"
#include "statistics/reportexport.h"
#include "statistics/steppedload.h"
#include "wholefile.h"

#include <QDateTime>
#include <QString>

// A report's export written a slice of rows at a time, so that the window and the club's computers
// are answered throughout however long the list: the document streams into a new file in the
// folder, which appears whole after the last slice or not at all.
class ExportJob final : public SteppedLoad
{
public:
    // The time one slice of rows should take.
    static constexpr qint64 SliceMs = 20;

    ExportJob(ExportContent Content, const QString &Folder, const QString &Title, const QDateTime &Moment);

    // The first step opens the file and writes the head, the last one the totals and the file's
    // end; false with the reason when the file cannot be made or written (the job is then done).
    bool Step(QString &ErrString) override;
    bool Done() const override;
    double Progress() const override;
    // The file's path once it is open.
    QString Path() const;

private:
    bool Start(QString &ErrString);
    bool WriteSlice(QString &ErrString);
    bool Finish(QString &ErrString);
    bool Fail(const QString &Reason, QString &ErrString);

    QString m_folder;
    QString m_title;
    QDateTime m_moment;
    // The writer writes into the file, the exporter into the writer.
    WholeFile m_file;
    OdtWriter m_writer;
    ReportExporter m_exporter;
    bool m_started = false;
    bool m_done = false;
};
