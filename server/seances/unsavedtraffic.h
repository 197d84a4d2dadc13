#pragma once

#include "core/waitingtraffic.h"
#include "currency.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// The traffic counters of seances whose save the database refused, kept until it takes writes
// again, and the fault they belong to: one refusal after a write begins a fault, the next write
// that goes through ends it. At most Bound seances are kept, far more than a club ends in a day;
// a seance kept again replaces its older counters. A seance refused between two writes of others
// that went through is refused for a reason of its own: after MostRefusals such times, the first and
// the last at least RefusalSpanMs apart on the steady clock, it is given up. A failure of the
// database's, or a run of refusals ended by the write of a seance refused within it, is a fault that
// every update meets: its refusals count against none. The main log's line after lost lines counts
// them.
class UnsavedTraffic final
{
public:
    static constexpr qsizetype Bound = 200000;
    static constexpr qint32 MostRefusals = 3;
    static constexpr qint64 RefusalSpanMs = 30000;

    struct Counters
    {
        Currency Downloaded;
        Currency Uploaded;
    };

    // A kept seance: its counters, how its tries went and why the last one failed.
    struct Kept
    {
        Counters Traffic;
        // Tries that failed, whatever the reason: the order of the next tries.
        qint32 Failures = 0;
        // Tries refused while the database took writes just before and just after them.
        qint32 Refusals = 0;
        QString Error;
        // The steady clock at its first refusal of its own.
        qint64 FirstRefusalMs = 0;
    };

    UnsavedTraffic();

    // False, and nothing kept, once Bound other seances are kept.
    bool Keep(qint32 Seance, Counters Counters, const QString &Error);
    void Forget(qint32 Seance);
    std::optional<Counters> Find(qint32 Seance) const;
    const Kept *Item(qint32 Seance) const;
    bool IsEmpty() const;

    // The kept seances in the order of their next tries: those that failed least first, each part
    // oldest (lowest code) first, so that no seance that keeps failing stands ahead of the others.
    std::vector<qint32> TryOrder() const;
    // A try of a kept seance that failed with Error; OfDatabase when the failure names the database.
    void Failed(qint32 Seance, const QString &Error, bool OfDatabase);
    // A failed try of the seance, counted as a try in the run of refusals only.
    void Met(qint32 Seance, bool OfDatabase);
    // The write of Seance went through: the seances refused since the last one are refused on their
    // own, each once, unless a fault came between. Returns the seances to give up, which stay kept
    // until forgotten.
    std::vector<qint32> Took(qint32 Seance);

    // Gives up every kept seance.
    std::map<qint32, Kept> TakeAll();

    // A refusal: true when it begins a fault.
    bool Refused();
    // A write went through: true when it ends a fault.
    bool Written();

private:
    std::map<qint32, Kept> m_seances;
    bool m_refusing = false;
    // The seances refused since the last write that went through, in the order of their tries; none
    // counts while no write went through before them, or once the run met a fault.
    std::vector<qint32> m_run;
    bool m_runCounts = false;
    WaitingTraffic m_waiting;
};
