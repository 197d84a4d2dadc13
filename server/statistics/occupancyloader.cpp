/*
 * Loads into an Occupancy the seances that overlap the report period, one slice per Step call. The
 * first Step opens the Seances table, finds the field positions and the filtered computer's record
 * code, and reads at once the seances that began before the period but ended at or after its
 * start. It then opens a keyset reader over the seances that begin inside the period. Each later
 * Step hands the next slice of rows to Take, which adds the row's computer, begin and end to the
 * result. LoadToEnd calls Step until Done.
 */
#include "statistics/occupancyloader.h"

OccupancyLoader::OccupancyLoader(const ReportFilter &Filter)
    : m_filter(Filter)
    , m_rows(Filter.DateFrom, Filter.Until())
    , m_occupancy(Filter.DateFrom, Filter.DateTo)
{
}

bool OccupancyLoader::Done() const
{
    return m_done;
}

double OccupancyLoader::Progress() const
{
    return m_done ? 1.0 : m_rows.Progress();
}

const Occupancy &OccupancyLoader::Result() const
{
    return m_occupancy;
}

bool OccupancyLoader::Prepare(QString &ErrString)
{
    if (!m_seances.Open(QStringLiteral("Seances"), ErrString)) {
        return false;
    }
    m_computer = m_seances.Position(QStringLiteral("Computer"));
    m_begin = m_seances.Position(QStringLiteral("BeginDate"));
    m_end = m_seances.Position(QStringLiteral("EndDate"));
    if (m_filter.Computer != 0) {
        // A filter computer of 0 means every computer; any other number must resolve to a non-zero
        // record code, which SetConditions then matches on.
        m_computerCode = FindComputerCode(m_filter.Computer, ErrString);
        if (m_computerCode == 0) {
            // The library says nothing when it merely finds no such computer.
            if (ErrString.isEmpty()) {
                ErrString = ComputerNotFoundText(m_filter.Computer);
            }
            return false;
        }
    }
    const auto take = [this](const Rollstrake::RecordReader &Row, QString &Error) {
        return Take(Row, Error);
    };
    // The seances that began before the period and still ran at its start: a few, read at once.
    const auto earlier = m_seances.NewFilter();
    ReportTable::SetSlot(*earlier, QStringLiteral("BeginDate"), Rollstrake::cLess, m_filter.DateFrom);
    SetConditions(*earlier);
    if (!m_seances.ForEach(earlier, take, ErrString)) {
        return false;
    }
    const auto conditions = m_seances.NewFilter();
    ReportTable::SetWindow(*conditions, QStringLiteral("BeginDate"), m_filter.DateFrom, m_filter.Until());
    SetConditions(*conditions);
    m_rows.Open(m_seances, QStringLiteral("BeginDate"), conditions);
    return true;
}

bool OccupancyLoader::Step(QString &ErrString)
{
    if (m_done) {
        return true;
    }
    bool ok = true;
    if (!m_prepared) {
        m_prepared = true;
        ok = Prepare(ErrString);
    } else {
        ok = m_rows.ReadNext([this](const Rollstrake::RecordReader &Row, QString &Error) { return Take(Row, Error); },
                             ErrString);
    }
    // A failed step also ends the load: Progress then reports 1 and later Steps return true
    // without reading.
    m_done = !ok || m_rows.AtEnd();
    return ok;
}

void OccupancyLoader::SetConditions(Rollstrake::DBFilterFields &Conditions) const
{
    // Both reads carry this slot, so a seance that ended before the period's start is never
    // counted.
    ReportTable::SetSlot(Conditions, QStringLiteral("EndDate"), Rollstrake::cMoreOrEqual, m_filter.DateFrom);
    if (m_computerCode != 0) {
        ReportTable::SetSlot(Conditions, QStringLiteral("Computer"), Rollstrake::cEqual, m_computerCode);
    }
}

bool OccupancyLoader::Take(const Rollstrake::RecordReader &Row, QString &)
{
    m_occupancy.Add(IntAt(Row, m_computer), DateAt(Row, m_begin), DateAt(Row, m_end));
    return true;
}

bool LoadToEnd(OccupancyLoader &Loader, QString &ErrString)
{
    while (!Loader.Done()) {
        if (!Loader.Step(ErrString)) {
            return false;
        }
    }
    return true;
}
