/*
 * Cuts a period into back-to-back windows, each ending where the next starts, and reads each one
 * through a caller's reader. ReadNext times each read, and Measured doubles or halves the next
 * window's size toward TargetMs.
 */
#include "statistics/periodwindows.h"

#include <QElapsedTimer>
#include <QtGlobal>

namespace
{
// Windows grow while a read takes less than this share of the target.
constexpr qint64 GrowthDivisor = 4;
} // namespace

PeriodWindows::PeriodWindows(const QDateTime &From, const QDateTime &Until)
    : m_from(From)
    , m_until(Until)
    , m_next(From)
{
}

bool PeriodWindows::AtEnd() const
{
    // An invalid start or end counts as finished, so a period with an invalid bound hands out no
    // window.
    return !m_next.isValid() || !m_until.isValid() || m_next >= m_until;
}

void PeriodWindows::Next(QDateTime &From, QDateTime &Until)
{
    From = m_next;
    // The last window is cut short at m_until.
    Until = qMin(m_next.addSecs(m_seconds), m_until);
    m_next = Until;
}

void PeriodWindows::Measured(qint64 ElapsedMs)
{
    // With TargetMs 30, a read under 7 ms (30 / 4 in whole numbers) doubles the size, one over 30
    // ms halves it, and one in between keeps it.
    if (ElapsedMs < TargetMs / GrowthDivisor) {
        m_seconds = qMin(m_seconds * 2, MaxSeconds);
    } else if (ElapsedMs > TargetMs) {
        m_seconds = qMax(m_seconds / 2, MinSeconds);
    }
}

bool PeriodWindows::ReadNext(const WindowReader &Read, QString &ErrString)
{
    QElapsedTimer timer;
    timer.start();
    QDateTime from;
    QDateTime until;
    Next(from, until);
    // On failure the window is already handed out and the size is left as it was.
    if (!Read(from, until, ErrString)) {
        return false;
    }
    Measured(timer.elapsed());
    return true;
}

double PeriodWindows::Progress() const
{
    if (AtEnd()) {
        return 1.0;
    }
    const qint64 whole = m_from.secsTo(m_until);
    return whole > 0 ? double(m_from.secsTo(m_next)) / double(whole) : 1.0;
}
