/*
 * Runs a report load step by step and turns its output into text rows. Step calls the subclass's
 * ReadNext until ReadNext calls Finish or fails. TakeBatch hands out the rows gathered so far, and
 * GiveBack returns an emptied batch for reuse.
 */
#include "statistics/reportloader.h"

#include "generalhelpers.h"

#include <utility>

ReportLoader::ReportLoader(const ReportFilter &Filter)
    : m_filter(Filter)
{
}

ReportLoader::~ReportLoader() = default;

bool ReportLoader::Step(QString &ErrString)
{
    // Once finished or failed, Step does nothing and answers true, so a failure is reported only
    // once.
    if (m_done) {
        return true;
    }
    if (!ReadNext(ErrString)) {
        m_done = true;
        return false;
    }
    return true;
}

bool ReportLoader::Done() const
{
    return m_done;
}

ReportBatch ReportLoader::TakeBatch()
{
    // The filled batch goes out and the spare becomes the current batch. The spare slot is left as
    // a new empty batch until GiveBack refills it.
    return std::exchange(m_batch, std::exchange(m_spare, ReportBatch()));
}

void ReportLoader::GiveBack(ReportBatch Used)
{
    Used.Clear();
    m_spare = std::move(Used);
}

const ReportTotals &ReportLoader::Totals() const
{
    return m_totals;
}

void ReportLoader::Finish()
{
    m_done = true;
}

void ReportLoader::UpdateCell(qsizetype Row, int Column, ReportCell Value)
{
    m_batch.UpdateCell(Row, Column, std::move(Value));
}

const ReportFilter &ReportLoader::Filter() const
{
    return m_filter;
}

ReportTotals &ReportLoader::RunningTotals()
{
    return m_totals;
}

bool LoadToEnd(ReportLoader &Loader, std::vector<ReportRow> &Rows, QString &ErrString)
{
    bool ok = true;
    while (ok && !Loader.Done()) {
        ok = Loader.Step(ErrString);
        // The batch is taken even after a failed step, so the rows read before the failure still
        // reach Rows.
        const ReportBatch batch = Loader.TakeBatch();
        for (qsizetype row = 0; row < batch.RowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < batch.Width(); ++column) {
                cells << batch.CellText(row, column);
            }
            const qint32 code = batch.Code(row);
            Rows.push_back({code != 0 ? MakeItemKey(code) : QString(), cells});
        }
        for (const CellUpdate &update : batch.Updates()) {
            // An update's Row counts all rows of the load in AddRow order, so it matches Rows'
            // positions only when Rows was empty on entry.
            Rows[static_cast<size_t>(update.Row)].Cells[update.Column] = update.Value.Text();
        }
    }
    return ok;
}
