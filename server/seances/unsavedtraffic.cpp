#include "seances/unsavedtraffic.h"

#include "steadyclock.h"

#include <algorithm>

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
    if (qsizetype(m_seances.size()) >= Bound) {
        return false;
    }
    m_seances.emplace(Seance, Kept{Counters, 0, 0, Error, 0, 0});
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

bool UnsavedTraffic::Failed(qint32 Seance, const QString &Error, quint64 Taken)
{
    Kept &kept = m_seances.at(Seance);
    const qint64 now = SteadyClock::NowMs();
    if (kept.Failures == 0) {
        kept.FirstFailureMs = now;
    } else if (Taken != kept.TakenAtFailure) {
        ++kept.Refusals;
    }
    ++kept.Failures;
    kept.Error = Error;
    kept.TakenAtFailure = Taken;
    return kept.Refusals >= MostRefusals && now - kept.FirstFailureMs >= RefusalSpanMs;
}

std::map<qint32, UnsavedTraffic::Kept> UnsavedTraffic::TakeAll()
{
    return std::exchange(m_seances, {});
}

bool UnsavedTraffic::Refused()
{
    return !std::exchange(m_refusing, true);
}

bool UnsavedTraffic::Written()
{
    return std::exchange(m_refusing, false);
}
