/*
 * Reads a filtered table in keyset steps of StepRows rows ordered by a date field, and records the
 * date reached so that Progress can estimate how much of the period has been read.
 */
#include "statistics/periodrows.h"

#include <QtGlobal>

PeriodRows::PeriodRows(const QDateTime &From, const QDateTime &Until)
    : m_from(From)
    , m_until(Until)
{
}

void PeriodRows::Open(const ReportTable &Source,
                      const QString &DateField,
                      const std::shared_ptr<Rollstrake::DBFilterFields> &Conditions)
{
    Conditions->SetKeyset(DateField, StepRows);
    m_date = Source.Position(DateField);
    m_reached = QDateTime();
    m_reader = std::make_unique<Rollstrake::RecordReader>(Source.Table(), Conditions);
}

bool PeriodRows::AtEnd() const
{
    return m_reader && m_reader->AtEnd();
}

bool PeriodRows::ReadNext(const ReportTable::RowTaker &Take, QString &ErrString)
{
    // Before Open there is nothing to read: the step succeeds empty and AtEnd stays false.
    if (!m_reader) {
        return true;
    }
    qint32 rows = 0;
    return ReadRows(
        *m_reader,
        [this, &rows, &Take](const Rollstrake::RecordReader &Row, QString &Error) {
            if (++rows == StepRows) {
                // Only a full step records its last row's date; e.g. for a period of 1 to 11
                // January with this row on 6 January, Progress gives 5 days of 10, 0.5.
                m_reached = DateAt(Row, m_date);
            }
            return Take(Row, Error);
        },
        ErrString);
}

const QDateTime &PeriodRows::Reached() const
{
    return m_reached;
}

double PeriodRows::Progress() const
{
    if (AtEnd()) {
        return 1.0;
    }
    const qint64 whole = m_from.secsTo(m_until);
    if (!m_reached.isValid() || whole <= 0) {
        return 0.0;
    }
    return qBound(0.0, double(m_from.secsTo(m_reached)) / double(whole), 1.0);
}
