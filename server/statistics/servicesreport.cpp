/*
 * Lists the services of the period as PeriodTableReport reads the Services table by ServiceTime.
 * Prepare finds the field positions, and AddRecord turns each record into a row and adds it to the
 * totals. A service type's name and price are read through the foreign key the first time its code
 * is seen and then served from m_types.
 */
#include "statistics/servicesreport.h"

#include "core/dbvalues.h"

ServicesReport::ServicesReport(const ReportFilter &Filter)
    : PeriodTableReport(Filter, QStringLiteral("Services"), QStringLiteral("ServiceTime"))
    , m_amounts([](qint32 Number) { return QString::number(Number); })
{
}

bool ServicesReport::Prepare(QString &)
{
    m_type = Source().Position(QStringLiteral("ServiceType"));
    m_amount = Source().Position(QStringLiteral("Amount"));
    m_time = Source().Position(QStringLiteral("ServiceTime"));
    m_comment = Source().Position(QStringLiteral("Comment"));
    return true;
}

bool ServicesReport::AddRecord(const Rollstrake::RecordReader &Record, QString &ErrString)
{
    const qint32 typeCode = IntAt(Record, m_type);
    auto found = m_types.constFind(typeCode);
    if (found == m_types.constEnd()) {
        // The type's record is read once per type code; a failed read returns false with the
        // library's reason and ends the load.
        const auto typeField = Record.MakeDBField(m_type, ErrString);
        const auto type = typeField ? typeField->GetForeignKeyDBRecord(ErrString) : nullptr;
        if (!type) {
            return false;
        }
        found = m_types.insert(typeCode,
                               {TextValue(*type, QStringLiteral("Name")), MoneyValue(*type, QStringLiteral("Price"))});
    }
    const qint32 amount = IntAt(Record, m_amount);
    // Rounding each row to kopecks keeps the total equal to the shown cells: 3 units at 0.125 give
    // 0.375, shown and added as 0.38.
    const Currency sum = ToKopecks(Currency(amount) * found->Price);
    AddRow(Record.Code(),
           DateCellAt(Record, m_time),
           found->Name,
           m_amounts.Text(amount),
           ReportCell::Sum(sum),
           TextAt(Record, m_comment));
    ++RunningTotals().Count;
    RunningTotals().Sum += sum;
    return true;
}
