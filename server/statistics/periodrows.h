#pragma once

#include "statistics/reportreading.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The rows of one table that a filter selects, read in steps of at most StepRows rows in the order
// of a date field, then Code, each step after the last row of the one before (a keyset read): no
// step holds more rows however dense the days, and each row is read once wherever its time falls,
// rows sharing a second or a repeated local hour included.
class PeriodRows final
{
public:
    // The rows of one step: a dense day is read in about this many at a time.
    static constexpr qint32 StepRows = 2000;

    // The period, From included and Until left out, that Progress measures.
    PeriodRows(const QDateTime &From, const QDateTime &Until);

    // Reads the rows of Source that Conditions select (the date's bounds among them), in the order
    // of DateField, then Code.
    void Open(const ReportTable &Source,
              const QString &DateField,
              const std::shared_ptr<Rollstrake::DBFilterFields> &Conditions);
    // Every row was read (false before Open's first step).
    bool AtEnd() const;
    // Hands the next step's rows to Take; false with the reason of the read or of Take.
    bool ReadNext(const ReportTable::RowTaker &Take, QString &ErrString);
    // The date of the last row of the last full step: rows before it were read. Null before.
    const QDateTime &Reached() const;
    // The share of the period read, 0 to 1.
    double Progress() const;

private:
    QDateTime m_from;
    QDateTime m_until;
    QDateTime m_reached;
    qint32 m_date = 0;
    std::unique_ptr<Rollstrake::RecordReader> m_reader;
};
