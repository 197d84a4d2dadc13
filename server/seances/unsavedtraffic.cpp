/*
 * Holds the traffic counters of seances whose save failed, keyed by seance code, until a later
 * write takes them or they are given up. Keep adds or replaces counters, and TryOrder ranks the
 * kept codes for the next tries. Each failed try goes through Failed or Met into the current run
 * of refusals. Took closes that run when a write goes through and turns it into the seances to
 * give up. Refused and Written flip one shared flag, so a fault is reported only where it begins
 * and ends.
 */
#include "seances/unsavedtraffic.h"

#include "steadyclock.h"

#include <algorithm>

// The waiting-traffic member gets a label and a callback that answers how many seances are kept at
// the moment it is called.
UnsavedTraffic::UnsavedTraffic()
    : m_waiting(QStringLiteral("счётчики трафика сеансов"), [this] { return qint64(m_seances.size()); })
{
}

bool UnsavedTraffic::Keep(qint32 Seance, Counters Counters, const QString &Error)
{
    const auto found = m_seances.find(Seance);
    if (found != m_seances.end()) {
        found->second.Traffic = Counters;
        found->second.Error = Error;
        return true;
    }
    // A seance already kept is replaced above even at Bound; only a new seance is refused once
    // Bound are kept.
    if (qsizetype(m_seances.size()) >= Bound) {
        return false;
    }
    m_seances.emplace(Seance, Kept{Counters, 0, 0, Error, 0});
    return true;
}

void UnsavedTraffic::Forget(qint32 Seance)
{
    m_seances.erase(Seance);
}

std::optional<UnsavedTraffic::Counters> UnsavedTraffic::Find(qint32 Seance) const
{
    const Kept *kept = Item(Seance);
    return kept ? std::optional<Counters>(kept->Traffic) : std::nullopt;
}

const UnsavedTraffic::Kept *UnsavedTraffic::Item(qint32 Seance) const
{
    const auto found = m_seances.find(Seance);
    return found == m_seances.end() ? nullptr : &found->second;
}

bool UnsavedTraffic::IsEmpty() const
{
    return m_seances.empty();
}

std::vector<qint32> UnsavedTraffic::TryOrder() const
{
    std::vector<qint32> order;
    order.reserve(m_seances.size());
    for (const auto &[code, kept] : m_seances) {
        order.push_back(code);
    }
    // Stable: within equal failures the codes stay ascending.
    std::stable_sort(order.begin(), order.end(), [this](qint32 Left, qint32 Right) {
        return m_seances.at(Left).Failures < m_seances.at(Right).Failures;
    });
    return order;
}

void UnsavedTraffic::Failed(qint32 Seance, const QString &Error, bool OfDatabase)
{
    Kept &kept = m_seances.at(Seance);
    ++kept.Failures;
    kept.Error = Error;
    Met(Seance, OfDatabase);
}

void UnsavedTraffic::Met(qint32 Seance, bool OfDatabase)
{
    if (OfDatabase) {
        m_runCounts = false;
    }
    m_run.push_back(Seance);
}

std::vector<qint32> UnsavedTraffic::Took(qint32 Seance)
{
    // The run is taken and emptied, and its duplicates are dropped, so a seance refused several
    // times since the last write counts once.
    std::vector<qint32> run = std::exchange(m_run, {});
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    // Taken now, refused a moment ago: the refusals of the run were not the seances' own.
    const bool counts = m_runCounts && !std::binary_search(run.cbegin(), run.cend(), Seance);
    // The next run counts again unless a database failure clears the flag inside it.
    m_runCounts = true;
    std::vector<qint32> givenUp;
    const qint64 now = SteadyClock::NowMs();
    for (const qint32 seance : run) {
        const auto found = m_seances.find(seance);
        if (!counts || found == m_seances.end()) {
            continue;
        }
        Kept &kept = found->second;
        if (kept.Refusals++ == 0) {
            kept.FirstRefusalMs = now;
        }
        // Example: refusals at 0 s, 10 s and 25 s reach three but lie only 25 s apart, so the
        // seance stays; a fourth at 31 s gives it up.
        if (kept.Refusals >= MostRefusals && now - kept.FirstRefusalMs >= RefusalSpanMs) {
            givenUp.push_back(seance);
        }
    }
    return givenUp;
}

std::map<qint32, UnsavedTraffic::Kept> UnsavedTraffic::TakeAll()
{
    return std::exchange(m_seances, {});
}

bool UnsavedTraffic::Refused()
{
    // True only when the flag was not already set, so a run of refusals reports once.
    return !std::exchange(m_refusing, true);
}

bool UnsavedTraffic::Written()
{
    return std::exchange(m_refusing, false);
}
