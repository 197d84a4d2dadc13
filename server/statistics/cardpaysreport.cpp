/*
 * Lists the card payments of the period, one row per payment with its date, the card's barcode,
 * its owner's nickname and last name, and the sum, adding each to the row count and the total.
 * Prepare looks up the column positions once, and AddRecord reads every record by them. Each
 * card's details are read through the payment's foreign key the first time its code appears and
 * kept in m_cards for later payments.
 */
#include "statistics/cardpaysreport.h"

#include "core/dbvalues.h"

#include <utility>

CardPaysReport::CardPaysReport(const ReportFilter &Filter)
    : PeriodTableReport(Filter, QStringLiteral("CardPays"), QStringLiteral("PayDate"))
{
}

bool CardPaysReport::Prepare(QString &)
{
    m_card = Source().Position(QStringLiteral("Card"));
    m_payDate = Source().Position(QStringLiteral("PayDate"));
    m_sum = Source().Position(QStringLiteral("Sum"));
    return true;
}

bool CardPaysReport::AddRecord(const Rollstrake::RecordReader &Record, QString &ErrString)
{
    const qint32 cardCode = IntAt(Record, m_card);
    // A card that pays many times costs one record lookup; a card that cannot be read fails the
    // whole load with the reason left in ErrString.
    auto found = m_cards.constFind(cardCode);
    if (found == m_cards.constEnd()) {
        const auto cardField = Record.MakeDBField(m_card, ErrString);
        const auto card = cardField ? cardField->GetForeignKeyDBRecord(ErrString) : nullptr;
        if (!card) {
            return false;
        }
        found = m_cards.insert(cardCode,
                               {TextValue(*card, QStringLiteral("Barcode")),
                                TextValue(*card, QStringLiteral("OwnerNickname")),
                                TextValue(*card, QStringLiteral("OwnerLastName"))});
    }
    const qint32 sum = IntAt(Record, m_sum);
    const QStringList &card = *found;
    // The cached strings are in the order they were inserted: barcode, nickname, last name.
    AddRow(Record.Code(),
           DateCellAt(Record, m_payDate),
           card.at(0),
           card.at(1),
           card.at(2),
           ReportCell::Sum(Currency(sum)));
    ++RunningTotals().Count;
    RunningTotals().Sum += Currency(sum);
    return true;
}
