/*
 * Reads the period's SeancePays rows in steps in PayDate order and hands each one to a caller's
 * callback as a Payment. Open finds the link, date and sum positions and builds the filter: the
 * PayDate window, a link above 0 and, unless all pay types are wanted, a condition on Card.
 * ReadNext then passes each row of the next step. SetRecordConditions adds equality slots for the
 * computer, desktop and rate that are not 0.
 */
#include "statistics/paymentsreading.h"

PaymentsReading::PaymentsReading(const ReportFilter &Filter, const QString &LinkField)
    : m_filter(Filter)
    , m_linkField(LinkField)
    , m_rows(Filter.DateFrom, Filter.Until())
{
}

bool PaymentsReading::Open(QString &ErrString)
{
    if (!m_pays.Open(QStringLiteral("SeancePays"), ErrString)) {
        return false;
    }
    m_link = m_pays.Position(m_linkField);
    m_payDate = m_pays.Position(QStringLiteral("PayDate"));
    m_sum = m_pays.Position(QStringLiteral("Sum"));
    const auto filter = m_pays.NewFilter();
    ReportTable::SetWindow(*filter, QStringLiteral("PayDate"), m_filter.DateFrom, m_filter.Until());
    ReportTable::SetEvenEmpty(*filter, m_linkField, Rollstrake::cMore, 0);
    if (m_filter.PayType != ReportFilter::AllPays) {
        // Cash is a payment without a card (Card 0), a card payment one with a card.
        ReportTable::SetEvenEmpty(*filter,
                                  QStringLiteral("Card"),
                                  m_filter.PayType == ReportFilter::CardPays ? Rollstrake::cMore : Rollstrake::cEqual,
                                  0);
    }
    m_rows.Open(m_pays, QStringLiteral("PayDate"), filter);
    return true;
}

bool PaymentsReading::ReadNext(const std::function<void(const Payment &)> &Take, QString &ErrString)
{
    return m_rows.ReadNext(
        [this, &Take](const Rollstrake::RecordReader &Row, QString &) {
            // The Payment points at the reader's current row, so its PayDate can be read only
            // inside Take.
            Take({IntAt(Row, m_link), IntAt(Row, m_sum), &Row, m_payDate});
            return true;
        },
        ErrString);
}

void SetRecordConditions(Rollstrake::DBFilterFields &Conditions, qint32 ComputerCode, qint32 Desktop, qint32 Rate)
{
    const std::pair<QString, qint32> conditions[] = {
        {QStringLiteral("Computer"), ComputerCode},
        {QStringLiteral("Desktop"), Desktop},
        {QStringLiteral("Rate"), Rate},
    };
    for (const auto &[field, code] : conditions) {
        // A code of 0 adds no condition for that field.
        if (code != 0) {
            ReportTable::SetSlot(Conditions, field, Rollstrake::cEqual, code);
        }
    }
}
