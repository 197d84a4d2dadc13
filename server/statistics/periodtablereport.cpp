/*
 * Reads one table's records dated in the report period and passes each row to the subclass's
 * AddRecord. The first ReadNext opens the table, runs Prepare, and opens a PeriodRows reader with
 * the date window and the subclass's SetConditions. Each call reads one step, and Finish is called
 * once the rows reach their end.
 */
#include "statistics/periodtablereport.h"

PeriodTableReport::PeriodTableReport(const ReportFilter &Filter, const QString &TableName, const QString &DateField)
    : ReportLoader(Filter)
    , m_tableName(TableName)
    , m_dateField(DateField)
    , m_rows(Filter.DateFrom, Filter.Until())
{
}

double PeriodTableReport::Progress() const
{
    return Done() ? 1.0 : m_rows.Progress();
}

bool PeriodTableReport::Prepare(QString &)
{
    return true;
}

void PeriodTableReport::SetConditions(Rollstrake::DBFilterFields &) {}

bool PeriodTableReport::ReadNext(QString &ErrString)
{
    if (!m_prepared) {
        m_prepared = true;
        if (!m_source.Open(m_tableName, ErrString) || !Prepare(ErrString)) {
            return false;
        }
        const auto filter = m_source.NewFilter();
        ReportTable::SetWindow(*filter, m_dateField, Filter().DateFrom, Filter().Until());
        SetConditions(*filter);
        m_rows.Open(m_source, m_dateField, filter);
    }
    const auto take = [this](const Rollstrake::RecordReader &Row, QString &Error) {
        return AddRecord(Row, Error);
    };
    if (!m_rows.ReadNext(take, ErrString)) {
        return false;
    }
    if (m_rows.AtEnd()) {
        Finish();
    }
    return true;
}
