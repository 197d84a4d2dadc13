#pragma once

#include "currency.h"
#include "statistics/reportbatch.h"
#include "statistics/reportfilter.h"
#include "statistics/steppedload.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// One row of a report list as text: its key (MakeItemKey of the reported record's code, empty for
// none) and its cells, the first being the row's text.
struct ReportRow final
{
    QString Key;
    QStringList Cells;

    bool operator==(const ReportRow &) const = default;
};

// The totals of the rows listed so far: a count, a sum of money (the kopecks of services kept), a
// duration in minutes and the traffic in megabytes (four decimals).
struct ReportTotals final
{
    qint64 Count = 0;
    Currency Sum;
    qint64 Duration = 0;
    Currency Download;
    Currency Upload;

    bool operator==(const ReportTotals &) const = default;
};

// A report's load from the database: plain rows and totals, read step by step so that a long period
// never holds the window up. Each Step reads one slice of the period; the rows and changed cells it
// made are taken with TakeBatch, and Totals always match the rows handed out.
class ReportLoader : public SteppedLoad
{
public:
    explicit ReportLoader(const ReportFilter &Filter);
    ~ReportLoader() override;

    bool Step(QString &ErrString) final;
    bool Done() const final;
    ReportBatch TakeBatch();
    // Takes back a batch taken and read: its room holds the next rows, so that a long load does not
    // grow and free a batch at every show.
    void GiveBack(ReportBatch Used);
    const ReportTotals &Totals() const;

protected:
    // Reads one slice, calling Finish after the last; false with the reason on a failure.
    virtual bool ReadNext(QString &ErrString) = 0;
    void Finish();

    // Adds a row (its record's code, 0 for none, and its cells) and answers its index among all
    // rows of the load.
    template <typename... Cells>
    qsizetype AddRow(qint32 Code, Cells &&...Values)
    {
        m_batch.AddRow(Code, std::forward<Cells>(Values)...);
        return m_rowCount++;
    }

    void UpdateCell(qsizetype Row, int Column, ReportCell Value);
    const ReportFilter &Filter() const;
    ReportTotals &RunningTotals();

private:
    ReportFilter m_filter;
    ReportTotals m_totals;
    ReportBatch m_batch;
    // A batch given back, emptied, with its room.
    ReportBatch m_spare;
    qsizetype m_rowCount = 0;
    bool m_done = false;
};

// Runs the load to its end, the updates applied to the rows; false with the reason on a failure
// (Rows then hold what was listed before it).
bool LoadToEnd(ReportLoader &Loader, std::vector<ReportRow> &Rows, QString &ErrString);
