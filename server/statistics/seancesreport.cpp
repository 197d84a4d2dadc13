/*
 * Lists the paid seances by merging two date-ordered streams of rows: the Seances table read by
 * BeginDate through m_seanceRows, and the payments read through m_payments. Prepare runs inside
 * the first ReadNext, and each later step advances whichever stream SeancesDue picks. A seance
 * that has been read waits in m_unlisted until its first payment lists it through List. Later
 * payments add to the listed row's sum through m_listed, and payments read before their seance
 * wait in m_waiting until TakeSeance applies them. The load finishes only when both streams are at
 * their end.
 */
#include "statistics/seancesreport.h"

#include "textdates.h"

SeancesReport::SeancesReport(const ReportFilter &Filter)
    : ReportLoader(Filter)
    , m_payments(Filter, QStringLiteral("Seance"))
    , m_seanceRows(Filter.DateFrom, Filter.Until())
    , m_durations([](qint32 Minutes) { return FormatDuration(Minutes, false); })
{
}

double SeancesReport::Progress() const
{
    // The two streams count equally: seances at 0.4 and payments at 0.8 give 0.6.
    return Done() ? 1.0 : (m_seanceRows.Progress() + m_payments.Rows().Progress()) / 2;
}

bool SeancesReport::Prepare(QString &ErrString)
{
    if (!m_seances.Open(QStringLiteral("Seances"), ErrString) || !m_payments.Open(ErrString)) {
        return false;
    }
    m_computer = m_seances.Position(QStringLiteral("Computer"));
    m_desktop = m_seances.Position(QStringLiteral("Desktop"));
    m_rate = m_seances.Position(QStringLiteral("Rate"));
    m_begin = m_seances.Position(QStringLiteral("BeginDate"));
    m_end = m_seances.Position(QStringLiteral("EndDate"));
    m_duration = m_seances.Position(QStringLiteral("Duration"));
    m_downloaded = m_seances.Position(QStringLiteral("Downloaded"));
    m_uploaded = m_seances.Position(QStringLiteral("Uploaded"));
    if (Filter().Computer != 0) {
        // FindComputerCode gives 0 both when no computer has the number and when the search fails;
        // only an empty ErrString means "not found".
        m_computerCode = FindComputerCode(Filter().Computer, ErrString);
        if (m_computerCode == 0 && ErrString.isEmpty()) {
            // No computer has the number: it has no seances to list.
            Finish();
        }
    }
    // The seances that begin in the period or after it: a later one may be paid in the period.
    const auto filter = m_seances.NewFilter();
    SetRecordConditions(*filter, m_computerCode, Filter().Desktop, Filter().Rate);
    ReportTable::SetSlot(*filter, QStringLiteral("BeginDate"), Rollstrake::cMoreOrEqual, Filter().DateFrom);
    // The limit is a day after DateTo, so a seance that begins late on the last day and ends after
    // midnight is still read.
    ReportTable::SetSlot(*filter, QStringLiteral("EndDate"), Rollstrake::cLessOrEqual, Filter().DateTo.addDays(1));
    // The rows are read in BeginDate order, so Reached() follows the seances' begin times.
    m_seanceRows.Open(m_seances, QStringLiteral("BeginDate"), filter);
    // A failed computer search ends the load here, even though the filter has been built.
    return ErrString.isEmpty();
}

bool SeancesReport::ReadNext(QString &ErrString)
{
    // The flag is set before Prepare runs, so Prepare is never run a second time, even when it
    // fails.
    if (!m_prepared) {
        m_prepared = true;
        if (!Prepare(ErrString)) {
            return false;
        }
        // A computer number that matched nothing has already finished the load.
        if (Done()) {
            return true;
        }
    }
    if (SeancesDue()) {
        if (!m_seanceRows.ReadNext(
                [this](const Rollstrake::RecordReader &Row, QString &) {
                    TakeSeance(Row);
                    return true;
                },
                ErrString)) {
            return false;
        }
    } else {
        const auto take = [this](const PaymentsReading::Payment &Payment) {
            TakePayment(Payment.Link, Payment.Sum);
        };
        if (!m_payments.ReadNext(take, ErrString)) {
            return false;
        }
    }
    // One stream can end while the other still has rows, so the load finishes only when both are
    // read.
    if (m_seanceRows.AtEnd() && m_payments.Rows().AtEnd()) {
        Finish();
    }
    return true;
}

bool SeancesReport::SeancesDue() const
{
    if (m_seanceRows.AtEnd()) {
        return false;
    }
    // Seances are due when the payments are read out, or when no seance date has been reached yet.
    // Otherwise they are due when their date is not after the payments' date: 10:00 against 10:00
    // reads seances.
    const PeriodRows &payments = m_payments.Rows();
    // A payment mostly follows the begin of its seance: on a tie the seances come first.
    return payments.AtEnd() || !m_seanceRows.Reached().isValid()
           || (payments.Reached().isValid() && m_seanceRows.Reached() <= payments.Reached());
}

void SeancesReport::TakeSeance(const Rollstrake::RecordReader &Row)
{
    // A reference that cannot be read leaves its cell empty.
    QString unreadable;
    Seance seance;
    seance.Duration = IntAt(Row, m_duration);
    seance.Download = Megabytes(MoneyAt(Row, m_downloaded));
    seance.Upload = Megabytes(MoneyAt(Row, m_uploaded));
    seance.Begin = DateCellAt(Row, m_begin);
    seance.End = DateCellAt(Row, m_end);
    seance.Computer = m_references.Text(Row, m_computer, unreadable);
    seance.Desktop = m_references.Text(Row, m_desktop, unreadable);
    seance.Rate = m_references.Text(Row, m_rate, unreadable);
    const qint32 code = Row.Code();
    m_unlisted.insert(code, std::move(seance));
    // Payments that arrived early are applied in their order: the first lists the seance, and the
    // rest add to its sum.
    const QList<qint32> waiting = m_waiting.take(code);
    for (const qint32 sum : waiting) {
        TakePayment(code, sum);
    }
}

// A payment lists its seance, adds to an already listed seance, or waits. A payment whose seance
// is never read stays in m_waiting.
void SeancesReport::TakePayment(qint32 SeanceCode, qint32 Sum)
{
    const auto unlisted = m_unlisted.find(SeanceCode);
    if (unlisted != m_unlisted.end()) {
        List(SeanceCode, unlisted.value(), Sum);
        m_unlisted.erase(unlisted);
        return;
    }
    ListedSums::Listed *const listed = m_listed.Find(SeanceCode);
    if (listed == nullptr) {
        m_waiting[SeanceCode].append(Sum);
        return;
    }
    listed->Sum += Sum;
    // Each payment adds to the running total, so the footer equals the sum of the sum cells.
    RunningTotals().Sum += Currency(Sum);
    UpdateCell(listed->Row, SumColumn, ReportCell::Roubles(listed->Sum));
}

void SeancesReport::List(qint32 SeanceCode, const Seance &Paid, qint32 Sum)
{
    ReportTotals &totals = RunningTotals();
    totals.Sum += Currency(Sum);
    const qsizetype row = AddRow(SeanceCode,
                                 Paid.Begin,
                                 Paid.End,
                                 m_durations.Text(Paid.Duration),
                                 Paid.Computer,
                                 Paid.Desktop,
                                 Paid.Rate,
                                 ReportCell::Roubles(Sum),
                                 ReportCell::Sum(Paid.Download),
                                 ReportCell::Sum(Paid.Upload));
    // The row index is kept so that later payments can rewrite this row's sum cell.
    m_listed.Add(SeanceCode, qint32(row), Sum);
    // Count, duration and traffic are added only here, once per seance; later payments add only to
    // the sum.
    ++totals.Count;
    totals.Duration += Paid.Duration;
    totals.Download += Paid.Download;
    totals.Upload += Paid.Upload;
}
