#pragma once

#include "statistics/listedsums.h"
#include "statistics/numbertexts.h"
#include "statistics/paymentsreading.h"
#include "statistics/periodrows.h"
#include "statistics/reportloader.h"

#include <QHash>
#include <QList>

// The seances paid in the period: a seance that begins in the period (or later) and ends no later
// than a day after it, of the filtered computer, desktop and rate, is listed once at least one of
// its payments of the filtered type falls in the period, with the sum of those payments. Seances
// (by their begin) and payments (by their date) are read in steps of rows side by side, the one
// behind first; a payment read before its seance waits for it. A computer number that no computer
// has lists nothing.
class SeancesReport final : public ReportLoader
{
public:
    // The sum cell, whose text grows with the seance's payments.
    static constexpr int SumColumn = 6;

    explicit SeancesReport(const ReportFilter &Filter);

    double Progress() const override;

protected:
    bool ReadNext(QString &ErrString) override;

private:
    // What a row shows of a seance read and not listed yet.
    struct Seance
    {
        ReportCell Begin;
        ReportCell End;
        QString Computer;
        QString Desktop;
        QString Rate;
        qint32 Duration = 0;
        Currency Download;
        Currency Upload;
    };

    bool Prepare(QString &ErrString);
    // The next step of the seances is due: they are behind the payments (or the payments are read).
    bool SeancesDue() const;
    void TakeSeance(const Rollstrake::RecordReader &Row);
    void TakePayment(qint32 SeanceCode, qint32 Sum);
    // Lists the seance with its first payment.
    void List(qint32 SeanceCode, const Seance &Paid, qint32 Sum);

    ReportTable m_seances;
    PaymentsReading m_payments;
    PeriodRows m_seanceRows;
    ReferenceTexts m_references;
    // The seances read and not paid yet, and those listed: a year's listed seances keep only what
    // their sum's updates need.
    QHash<qint32, Seance> m_unlisted;
    ListedSums m_listed;
    NumberTexts m_durations;
    // Payments whose seance has not been read (yet), in their order.
    QHash<qint32, QList<qint32>> m_waiting;
    qint32 m_computerCode = 0;
    bool m_prepared = false;
    qint32 m_computer = 0;
    qint32 m_desktop = 0;
    qint32 m_rate = 0;
    qint32 m_begin = 0;
    qint32 m_end = 0;
    qint32 m_duration = 0;
    qint32 m_downloaded = 0;
    qint32 m_uploaded = 0;
};
