#include "statistics/historyreport.h"

HistoryReport::HistoryReport(const ReportFilter &Filter)
    : PeriodTableReport(Filter, QStringLiteral("History"), QStringLiteral("HistoryDate"))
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
    if (Filter().Computer != 0) {
        ReportTable::SetSlot(Conditions, QStringLiteral("ComputerNum"), Rollstrake::cEqual, Filter().Computer);
    }
}

bool HistoryReport::AddRecord(const Rollstrake::RecordReader &Record, QString &)
{
    const qint32 computer = IntAt(Record, m_computer);
    auto number = m_numbers.constFind(computer);
    if (number == m_numbers.constEnd()) {
        number = m_numbers.insert(computer, QString::number(computer));
    }
    AddRow(Record.Code(), ReportCell::DateTime(DateAt(Record, m_time)), *number, TextAt(Record, m_description));
    ++RunningTotals().Count;
    return true;
}
