#pragma once

#include "core/waitingtraffic.h"
#include "currency.h"

#include <map>
#include <optional>

// The traffic counters of seances whose save the database refused, kept until it takes writes
// again, and the fault they belong to: one refusal after a write begins a fault, the next write
// that goes through ends it. At most Bound seances are kept, far more than a club ends in a day;
// a seance kept again replaces its older counters. The main log's line after lost lines counts
// them.
class UnsavedTraffic final
{
public:
    static constexpr qsizetype Bound = 200000;

    struct Counters
    {
        Currency Downloaded;
        Currency Uploaded;
    };

    UnsavedTraffic();

    // False, and nothing kept, once Bound other seances are kept.
    bool Keep(qint32 Seance, Counters Counters);
    void Forget(qint32 Seance);
    std::optional<Counters> Find(qint32 Seance) const;

    // The kept seances, oldest (lowest code) first.
    const std::map<qint32, Counters> &Seances() const
    {
        return m_seances;
    }

    // Gives up every kept seance.
    std::map<qint32, Counters> TakeAll();

    // A refusal: true when it begins a fault.
    bool Refused();
    // A write went through: true when it ends a fault.
    bool Written();

private:
    std::map<qint32, Counters> m_seances;
    bool m_refusing = false;
    WaitingTraffic m_waiting;
};
