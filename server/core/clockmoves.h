#pragma once

#include <QString>

// The seances through a move of the wall clock (Clock::PendingMove). Stored dates stay the club's
// naive local times; what keeps a seance's paid time when the clock moves is that its dates move
// with the clock, once, before anything decides at the moved clock. Every seance lookup runs
// FollowClockMove first (computerlookups.h), so a tile's refresh, a club computer's request and a
// dialog's list of computers all see the seances where the move put them.

// Carries a pending move into the seances, in one transaction, and logs it once:
// - a seance that had not ended when the clock moved keeps its real paid time: its begin and end
//   move by the move; after a move back, one that ended in the span the clock repeats moves with it
//   and stays ended;
// - a night seance that had not ended keeps its end at the night's end (the night is a time of day)
//   and never begins after the clock; its client is to be told the time it now has left
//   (TakeSeanceRetold).
// Inside an open transaction, or while a ClockMoveHold's holder goes on at its moment, the move
// waits for a later call and the seances are read where they stand. False with the failure when the
// seances cannot be moved now: the move stays pending and nothing may be decided at the moved clock.
// Carried, when given, receives the seconds this call moved the seances by (0 for none).
bool FollowClockMove(QString &ErrString, qint64 *Carried = nullptr);

// Seconds carried into the seances so far in this run. A moment read before a wait, moved on by
// what was carried since (after FollowClockMove), finds the seances where they now are.
qint64 CarriedClockMoves();

// Whether the client of the seance must be told its time again, once: a move of the clock changed
// the time it has left (a night seance that kept its end). True once per such move.
bool TakeSeanceRetold(qint32 SeanceCode);

// Held by work that read the clock and goes on with that moment after a modal wait (the payment box
// of a seance dialog, a confirmation): a move of the clock meanwhile is carried into the seances once
// the work is done, together with what it wrote at its moment. While the holder waits, the seance
// lookups fail if the clock has moved, so that no tile decides at the moved clock on seances that
// have not moved; once it has resumed, its own lookups find the seances where its moment left them.
class ClockMoveHold final
{
public:
    ClockMoveHold();
    ~ClockMoveHold();
    ClockMoveHold(const ClockMoveHold &) = delete;
    ClockMoveHold &operator=(const ClockMoveHold &) = delete;

    // The modal wait is over: the holder goes on at its moment.
    void Resume();

private:
    bool m_waiting = true;
};
