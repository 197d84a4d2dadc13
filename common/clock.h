#pragma once

#include "clockreadings.h"
#include "quillmarsh_common_export.h"

#include <QDateTime>

// The one source of "now" for seance arithmetic, alarms and polling. Tests set a fixed moment.
//
// It also notices when the wall clock moves against real elapsed time (a daylight-saving change, a
// clock set by hand or by NTP's step, a new time zone): the wall clock is the club's naive local
// time, real time counts suspend too (CLOCK_BOOTTIME), so a suspended workstation is no move, nor is
// NTP's gradual slewing, which both clocks follow.
namespace Clock
{
// How real time goes when a test sets the wall clock.
enum class RealTime
{
    // Real time passes as far as the wall clock was set on: setting the clock is no move of it.
    Follows,
    // Real time stands (AdvanceRealTime moves it): the new moment is a move of the wall clock, as a
    // step of the system clock would be.
    Stays
};

// A smaller difference between the two clocks is no move: it reads both at once to well under a
// second, and a resumed workstation's wall clock may come back up to a second off.
constexpr qint64 MoveThresholdMs = 2000;

// The current wall-clock time in the program's zone-free date form (datevalue.h), to the second,
// or the moment set with SetNow.
QUILLMARSH_COMMON_EXPORT QDateTime Now();
// Fixes Now() at the given moment; a null value returns to the system clock. Going to or from the
// system clock is never a move.
QUILLMARSH_COMMON_EXPORT void SetNow(const QDateTime &moment, RealTime Real = RealTime::Follows);

// Milliseconds of real elapsed time, suspend included: the clock that moves of the wall clock are
// measured against.
QUILLMARSH_COMMON_EXPORT qint64 RealTimeMs();
// Moves real time on by Ms without touching the wall clock, for tests.
QUILLMARSH_COMMON_EXPORT void AdvanceRealTime(qint64 Ms);

// Whole seconds that the wall clock has moved against real time since the moves were last settled
// (positive forward); 0 below MoveThresholdMs. The first call after start, or after the test clock
// went to or from the system clock, only starts the measure. The GUI thread's.
QUILLMARSH_COMMON_EXPORT qint64 PendingMove();
// A move of Seconds was handled: only what goes beyond it stays pending.
QUILLMARSH_COMMON_EXPORT void SettleMove(qint64 Seconds);
// A move of Ms that the clocks of this run cannot see (one made while the program was stopped)
// becomes pending as if it had been made now, to be handled as every other move.
QUILLMARSH_COMMON_EXPORT void AddPendingMove(qint64 Ms);
// The clocks now, the wall clock less what is pending: the readings the next start compares with.
// With Settling, the readings once a move of that many seconds is settled (SettleMove).
QUILLMARSH_COMMON_EXPORT ClockReadings Readings(qint64 Settling = 0);
} // namespace Clock
