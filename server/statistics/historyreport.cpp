/*
 * Lists the history lines of the period, one row per record with its time, computer number and
 * description, counting the rows. The computer filter compares the number the line keeps, so no
 * computer record is looked up.
 */
#include "statistics/historyreport.h"

HistoryReport::HistoryReport(const ReportFilter &Filter)
    : PeriodTableReport(Filter, QStringLiteral("History"), QStringLiteral("HistoryDate"))
    , m_numbers([](qint32 Number) { return QString::number(Number); })
{
}

bool HistoryReport::Prepare(QString &)
{
    m_time = Source().Position(QStringLiteral("HistoryDate"));
    m_computer = Source().Position(QStringLiteral("ComputerNum"));
    m_description = Source().Position(QStringLiteral("Description"));
    return true;
}

void HistoryReport::SetConditions(Rollstrake::DBFilterFields &Conditions)
{
    // A computer of 0 in the filter means every computer.
    if (Filter().Computer != 0) {
        ReportTable::SetSlot(Conditions, QStringLiteral("ComputerNum"), Rollstrake::cEqual, Filter().Computer);
    }
}

bool HistoryReport::AddRecord(const Rollstrake::RecordReader &Record, QString &)
{
    AddRow(Record.Code(),
           DateCellAt(Record, m_time),
           m_numbers.Text(IntAt(Record, m_computer)),
           TextAt(Record, m_description));
    ++RunningTotals().Count;
    return true;
}
