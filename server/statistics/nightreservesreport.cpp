/*
 * Builds the night reserves report in phases over repeated ReadNext calls: Start runs Prepare,
 * Reserves reads the reserve rows into m_read by code, and Payments reads the payments. A payment
 * whose Link names a read reserve adds that reserve's row at its first payment and updates the
 * row's sum at later ones. Progress gives the reserves the first fifth of the bar and the payments
 * the rest.
 */
#include "statistics/nightreservesreport.h"

#include "generalhelpers.h"
#include "textdates.h"

namespace
{
// The reserves are few beside their payments.
constexpr double ReservesShare = 0.2;

// The first night after the period's last day, whatever the time of day of the period's end.
QDateTime NightsUntil(const ReportFilter &Filter)
{
    return GetDayBound(Filter.DateTo, false).addDays(1);
}

} // namespace

NightReservesReport::NightReservesReport(const ReportFilter &Filter)
    : ReportLoader(Filter)
    , m_payments(Filter, QStringLiteral("NightReserve"))
    , m_reserveRows(GetDayBound(Filter.DateFrom, false), NightsUntil(Filter))
{
}

double NightReservesReport::Progress() const
{
    if (Done()) {
        return 1.0;
    }
    if (m_phase == Phase::Payments) {
        // Example: payments half read gives 0.2 + 0.8 × 0.5 = 0.6; reserves half read gives 0.1.
        return ReservesShare + (1.0 - ReservesShare) * m_payments.Rows().Progress();
    }
    return ReservesShare * m_reserveRows.Progress();
}

bool NightReservesReport::Prepare(QString &ErrString)
{
    // Both tables must be open before their column positions are taken.
    if (!m_reserves.Open(QStringLiteral("NightReserves"), ErrString) || !m_payments.Open(ErrString)) {
        return false;
    }
    m_nightDate = m_reserves.Position(QStringLiteral("NightDate"));
    m_computer = m_reserves.Position(QStringLiteral("Computer"));
    m_nickname = m_reserves.Position(QStringLiteral("Nickname"));
    m_desktop = m_reserves.Position(QStringLiteral("Desktop"));
    m_rate = m_reserves.Position(QStringLiteral("Rate"));
    m_isFullPay = m_reserves.Position(QStringLiteral("IsFullPay"));
    // A failed lookup leaves ErrString set, and the last line returns false; a number no computer
    // has finishes the load but still returns true.
    if (Filter().Computer != 0) {
        m_computerCode = FindComputerCode(Filter().Computer, ErrString);
        if (m_computerCode == 0 && ErrString.isEmpty()) {
            // No computer has the number: it has no reserves to list.
            Finish();
        }
    }
    // There is no upper bound on the night: a night long after the period may be paid in it.
    const auto filter = m_reserves.NewFilter();
    SetRecordConditions(*filter, m_computerCode, Filter().Desktop, Filter().Rate);
    ReportTable::SetSlot(*filter,
                         QStringLiteral("NightDate"),
                         Rollstrake::cMoreOrEqual,
                         GetDayBound(Filter().DateFrom, false));
    m_reserveRows.Open(m_reserves, QStringLiteral("NightDate"), filter);
    return ErrString.isEmpty();
}

bool NightReservesReport::ReadNext(QString &ErrString)
{
    switch (m_phase) {
    case Phase::Start:
        // The phase moves on before Prepare, so the next call reads reserves.
        m_phase = Phase::Reserves;
        return Prepare(ErrString);
    case Phase::Reserves:
        if (m_reserveRows.AtEnd()) {
            // This switch takes a call of its own and reads no row.
            m_phase = Phase::Payments;
            return true;
        }
        return m_reserveRows.ReadNext(
            [this](const Rollstrake::RecordReader &Row, QString &) {
                TakeReserve(Row);
                return true;
            },
            ErrString);
    case Phase::Payments:
        if (!m_payments.ReadNext([this](const PaymentsReading::Payment &Payment) { TakePayment(Payment); },
                                 ErrString)) {
            return false;
        }
        if (m_payments.Rows().AtEnd()) {
            // The load ends when the payment rows run out; reserves never paid are never listed.
            Finish();
        }
        return true;
    }
    return true;
}

void NightReservesReport::TakeReserve(const Rollstrake::RecordReader &Row)
{
    // A reference that cannot be read leaves its cell empty.
    QString unreadable;
    // All three reference reads share unreadable, which is ignored.
    Reserve reserve;
    reserve.NightDate = DateAt(Row, m_nightDate);
    reserve.Computer = m_references.Text(Row, m_computer, unreadable);
    reserve.Nickname = TextAt(Row, m_nickname);
    reserve.Desktop = m_references.Text(Row, m_desktop, unreadable);
    reserve.Rate = m_references.Text(Row, m_rate, unreadable);
    reserve.IsFullPay = IntAt(Row, m_isFullPay) > 0;
    // A second row with the same code replaces the earlier one.
    m_read.insert(Row.Code(), reserve);
}

void NightReservesReport::TakePayment(const PaymentsReading::Payment &Payment)
{
    const auto found = m_read.find(Payment.Link);
    // A payment of a reserve that was not read (another computer, desktop or rate, or a night
    // before the period) is skipped, and its sum stays out of the total.
    if (found == m_read.end()) {
        return;
    }
    Reserve &paid = found.value();
    ReportTotals &totals = RunningTotals();
    // The total grows with every payment, while the count grows only when a row is added below.
    paid.Sum += Payment.Sum;
    totals.Sum += Currency(Payment.Sum);
    // Row stays -1 until the reserve is listed; SumColumn 7 is the eighth cell below, counted from
    // 0 after the code. Example: payments of 300 then 200 add a row showing 300, then set that
    // cell to 500; the total gains 500 and the count 1.
    if (paid.Row >= 0) {
        UpdateCell(paid.Row, SumColumn, ReportCell::Roubles(paid.Sum));
        return;
    }
    // "О" for a reserve paid in full, "Р" for a prepaid one (Cyrillic letters).
    paid.Row = AddRow(Payment.Link,
                      ReportCell::DateTime(Payment.PayDate()),
                      ReportCell::DateTime(paid.NightDate),
                      paid.Computer,
                      paid.Nickname,
                      paid.Desktop,
                      paid.Rate,
                      paid.IsFullPay ? QStringLiteral("О") : QStringLiteral("Р"),
                      ReportCell::Roubles(paid.Sum));
    ++totals.Count;
}
