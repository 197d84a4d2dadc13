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
// a seance kept again replaces its older counters. A seance refused again after the database took
// other writes since its last try is refused for a reason of its own: after MostRefusals such
// times, the first and the last at least RefusalSpanMs apart on the steady clock, it is given up.
// The main log's line after lost lines counts them.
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
        // Tries refused after the database took other writes since the try before.
        qint32 Refusals = 0;
        QString Error;
        // The steady clock at its first failed try; the writes taken when it last failed.
        qint64 FirstFailureMs = 0;
        quint64 TakenAtFailure = 0;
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
    // A try that failed with Error for a reason that may be the seance's own; Taken counts the writes
    // that went through so far. True when the seance is to be given up.
    bool Failed(qint32 Seance, const QString &Error, quint64 Taken);

    // Gives up every kept seance.
    std::map<qint32, Kept> TakeAll();

    // A refusal: true when it begins a fault.
    bool Refused();
    // A write went through: true when it ends a fault.
    bool Written();

private:
    std::map<qint32, Kept> m_seances;
    bool m_refusing = false;
    WaitingTraffic m_waiting;
};
