#include "clock.h"

#include "datevalue.h"

#include <cstdlib>
#include <ctime>

namespace Clock
{
namespace
{
constexpr qint64 MsPerSecond = 1000;

struct Clocks
{
    // The test's wall clock (null: the system's) and its real time.
    QDateTime fixed;
    qint64 fixedRealMs = 0;
    // What AdvanceRealTime added to the system's real time.
    qint64 realOffsetMs = 0;
    // Both clocks as they stood when moves were last settled.
    bool anchored = false;
    qint64 anchorWallMs = 0;
    qint64 anchorRealMs = 0;
};

Clocks &State()
{
    static Clocks clocks;
    return clocks;
}

// The local wall-clock time of a second since the epoch, in the zone-free form. Turning the system
// time into local time consults the zone file each time; within one second the answer cannot differ,
// and the socket control and the data layer ask many times a second.
QDateTime LocalSecond(qint64 second)
{
    thread_local qint64 cachedSecond = -1;
    thread_local QDateTime cached;
    if (second != cachedSecond) {
        QDateTime local = DateValue::Normalized(QDateTime::fromSecsSinceEpoch(second));
        local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
        cached = local;
        cachedSecond = second;
    }
    return cached;
}

// The wall clock in milliseconds of the zone-free form: local time read as if it were UTC.
qint64 WallMs()
{
    if (State().fixed.isValid()) {
        return State().fixed.toMSecsSinceEpoch();
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / MsPerSecond : (ms - MsPerSecond + 1) / MsPerSecond;
    return LocalSecond(second).toMSecsSinceEpoch() + (ms - second * MsPerSecond);
}

qint64 BootTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<qint64>(now.tv_sec) * MsPerSecond + now.tv_nsec / 1000000;
}

// Starts the measure of moves at Wall and Real unless it runs; true when it did.
bool Anchor(qint64 Wall, qint64 Real)
{
    Clocks &clocks = State();
    if (clocks.anchored) {
        return false;
    }
    clocks.anchored = true;
    clocks.anchorWallMs = Wall;
    clocks.anchorRealMs = Real;
    return true;
}

// The zone-free wall-clock milliseconds, read as UTC, as milliseconds since the epoch.
qint64 UtcMsOf(qint64 Wall)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(Wall, Qt::UTC);
    return QDateTime(local.date(), local.time(), Qt::LocalTime).toMSecsSinceEpoch();
}
} // namespace

QDateTime Now()
{
    if (State().fixed.isValid()) {
        return State().fixed;
    }
    return LocalSecond(QDateTime::currentSecsSinceEpoch());
}

void SetNow(const QDateTime &moment, RealTime Real)
{
    Clocks &clocks = State();
    const QDateTime next = DateValue::Normalized(moment);
    if (next.isValid() && clocks.fixed.isValid()) {
        if (Real == RealTime::Follows) {
            clocks.fixedRealMs += clocks.fixed.msecsTo(next);
        }
    } else {
        clocks.anchored = false;
    }
    clocks.fixed = next;
}

qint64 RealTimeMs()
{
    const Clocks &clocks = State();
    return clocks.fixed.isValid() ? clocks.fixedRealMs : BootTimeMs() + clocks.realOffsetMs;
}

void AdvanceRealTime(qint64 Ms)
{
    Clocks &clocks = State();
    (clocks.fixed.isValid() ? clocks.fixedRealMs : clocks.realOffsetMs) += Ms;
}

qint64 PendingMove()
{
    Clocks &clocks = State();
    const qint64 wall = WallMs();
    const qint64 real = RealTimeMs();
    if (Anchor(wall, real)) {
        return 0;
    }
    const qint64 moved = (wall - clocks.anchorWallMs) - (real - clocks.anchorRealMs);
    if (std::llabs(moved) < MoveThresholdMs) {
        return 0;
    }
    // To the nearest second: what is left over stays pending and counts with the next move.
    return (moved + (moved < 0 ? -MsPerSecond / 2 : MsPerSecond / 2)) / MsPerSecond;
}

void SettleMove(qint64 Seconds)
{
    State().anchorWallMs += Seconds * MsPerSecond;
}

void AddPendingMove(qint64 Ms)
{
    Anchor(WallMs(), RealTimeMs());
    State().anchorWallMs -= Ms;
}

ClockReadings Readings(qint64 Settling)
{
    const Clocks &clocks = State();
    const qint64 real = RealTimeMs();
    const qint64 wall =
        clocks.anchored ? clocks.anchorWallMs + Settling * MsPerSecond + (real - clocks.anchorRealMs) : WallMs();
    const qint64 utc = clocks.fixed.isValid() ? UtcMsOf(wall) : QDateTime::currentMSecsSinceEpoch();
    return {wall, utc, real, CurrentBootId()};
}
} // namespace Clock
