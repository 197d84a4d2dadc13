/*
 * Lists the internet accesses of the period: time, computer and URL, counting the rows. The
 * traffic record refers to a computer record, so Prepare turns a filtered computer number into
 * that record's code, and SetConditions filters on the code.
 */
#include "statistics/internetreport.h"

InternetReport::InternetReport(const ReportFilter &Filter)
    : PeriodTableReport(Filter, QStringLiteral("Traffic"), QStringLiteral("AccessTime"))
{
}

bool InternetReport::Prepare(QString &ErrString)
{
    m_computer = Source().Position(QStringLiteral("Computer"));
    m_time = Source().Position(QStringLiteral("AccessTime"));
    m_url = Source().Position(QStringLiteral("URL"));
    if (Filter().Computer == 0) {
        return true;
    }
    m_computerCode = FindComputerCode(Filter().Computer, ErrString);
    // A zero code with no error text means no computer has the number; the load then fails with
    // that message, while a failed lookup keeps its own text.
    if (m_computerCode == 0 && ErrString.isEmpty()) {
        ErrString = ComputerNotFoundText(Filter().Computer);
    }
    return m_computerCode != 0;
}

void InternetReport::SetConditions(Rollstrake::DBFilterFields &Conditions)
{
    if (m_computerCode != 0) {
        ReportTable::SetSlot(Conditions, QStringLiteral("Computer"), Rollstrake::cEqual, m_computerCode);
    }
}

bool InternetReport::AddRecord(const Rollstrake::RecordReader &Record, QString &)
{
    // An access of a computer deleted since keeps its row with an empty computer cell.
    QString unreadable;
    // The reference's text is read for the computer cell; unreadable is ignored.
    AddRow(0, DateCellAt(Record, m_time), m_references.Text(Record, m_computer, unreadable), TextAt(Record, m_url));
    ++RunningTotals().Count;
    return true;
}
