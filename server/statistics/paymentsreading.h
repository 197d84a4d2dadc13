#pragma once

#include "statistics/periodrows.h"
#include "statistics/reportfilter.h"
#include "statistics/reportreading.h"

#include <QDateTime>

#include <functional>

// The payments of the period that the seances and night-reserves reports add up: "SeancePays"
// records whose link field (Seance or NightReserve) is above 0 and whose card matches the payment
// type, read in steps of rows in the order of PayDate, then Code.
class PaymentsReading final
{
public:
    // One payment: what it pays for and how much; when, read from its row only if asked (most
    // payments only add to a sum).
    struct Payment
    {
        qint32 Link = 0;
        qint32 Sum = 0;
        const Rollstrake::RecordReader *Row = nullptr;
        qint32 DatePosition = 0;

        QDateTime PayDate() const
        {
            return DateAt(*Row, DatePosition);
        }
    };

    PaymentsReading(const ReportFilter &Filter, const QString &LinkField);

    bool Open(QString &ErrString);
    // Hands the next step's payments to Take; false with the reason.
    bool ReadNext(const std::function<void(const Payment &)> &Take, QString &ErrString);

    const PeriodRows &Rows() const
    {
        return m_rows;
    }

private:
    ReportFilter m_filter;
    QString m_linkField;
    ReportTable m_pays;
    qint32 m_link = 0;
    qint32 m_payDate = 0;
    qint32 m_sum = 0;
    PeriodRows m_rows;
};

// The slots of the computer (a record code), desktop and rate that are not 0, each an equality.
void SetRecordConditions(Rollstrake::DBFilterFields &Conditions, qint32 ComputerCode, qint32 Desktop, qint32 Rate);
