/*
 * Runs a report's export as a SteppedLoad: each Step call does one stage and returns. Start opens
 * the file and writes the head, WriteSlice writes rows until all are written or SliceMs has
 * passed, and Finish writes the tail, closes the writer and commits the file. m_started, m_done
 * and the exporter's row counts choose the stage, so the caller keeps calling Step until Done.
 * Every failure goes through Fail, which cancels the file and ends the job.
 */
#include "statistics/exportjob.h"

#include "statistics/exportfile.h"

#include <QElapsedTimer>

namespace
{
// Rows written between two looks at the clock.
constexpr qsizetype RowsPerLook = 64;
} // namespace

ExportJob::ExportJob(ExportContent Content, const QString &Folder, const QString &Title, const QDateTime &Moment)
    : m_folder(Folder)
    , m_title(Title)
    , m_moment(Moment)
    , m_writer(&m_file, Moment)
    , m_exporter(m_writer, std::move(Content))
{
}

bool ExportJob::Done() const
{
    return m_done;
}

double ExportJob::Progress() const
{
    if (m_done) {
        return 1.0;
    }
    const qsizetype rows = m_exporter.RowCount();
    // Example: 640 of 1280 rows written gives 0.5; with no rows it stays 0 until the job is done.
    return rows > 0 ? double(m_exporter.RowsWritten()) / double(rows) : 0.0;
}

QString ExportJob::Path() const
{
    return m_file.FileName();
}

bool ExportJob::Step(QString &ErrString)
{
    if (m_done) {
        return true;
    }
    if (!m_started) {
        // The first call only opens and writes the head; with no rows the next call goes straight
        // to Finish.
        return Start(ErrString);
    }
    if (m_exporter.RowsWritten() < m_exporter.RowCount()) {
        return WriteSlice(ErrString);
    }
    return Finish(ErrString);
}

bool ExportJob::Start(QString &ErrString)
{
    m_started = true;
    if (!OpenExportFile(m_file, m_folder, m_title, m_moment, ErrString)) {
        m_done = true;
        return false;
    }
    m_exporter.WriteHead();
    // The writer gathers its errors in ErrorString, checked after the head and each slice; Fail
    // returns false, so the expression is false whenever an error is there.
    return m_writer.ErrorString().isEmpty() || Fail(m_writer.ErrorString(), ErrString);
}

bool ExportJob::WriteSlice(QString &ErrString)
{
    QElapsedTimer slice;
    slice.start();
    // The clock is looked at only once per 64 rows, and at least one batch is written per slice;
    // example: at 5 ms a batch, four batches (256 rows) fill the 20 ms slice.
    do {
        m_exporter.WriteRows(RowsPerLook);
    } while (m_exporter.RowsWritten() < m_exporter.RowCount() && slice.elapsed() < SliceMs);
    return m_writer.ErrorString().isEmpty() || Fail(m_writer.ErrorString(), ErrString);
}

bool ExportJob::Finish(QString &ErrString)
{
    m_exporter.WriteTail();
    QString reason;
    // The writer is closed before the commit so that its last bytes are in the file when it
    // appears.
    if (!m_writer.Close(reason)) {
        return Fail(reason, ErrString);
    }
    if (!m_file.Commit(reason)) {
        return Fail(reason, ErrString);
    }
    m_done = true;
    return true;
}

bool ExportJob::Fail(const QString &Reason, QString &ErrString)
{
    // What was written goes: the folder never holds half a document.
    m_file.Cancel();
    m_done = true;
    ErrString = ExportWriteError(m_file.FileName(), Reason);
    return false;
}
