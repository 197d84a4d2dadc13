#include "seances/unsavedtraffic.h"

UnsavedTraffic::UnsavedTraffic()
    : m_waiting(QStringLiteral("счётчики трафика сеансов"), [this] { return qint64(m_seances.size()); })
{
}

bool UnsavedTraffic::Keep(qint32 Seance, Counters Counters)
{
    const auto found = m_seances.find(Seance);
    if (found != m_seances.end()) {
        found->second = Counters;
        return true;
    }
    if (qsizetype(m_seances.size()) >= Bound) {
        return false;
    }
    m_seances.emplace(Seance, Counters);
    return true;
}

void UnsavedTraffic::Forget(qint32 Seance)
{
    m_seances.erase(Seance);
}

std::optional<UnsavedTraffic::Counters> UnsavedTraffic::Find(qint32 Seance) const
{
    const auto found = m_seances.find(Seance);
    return found == m_seances.end() ? std::nullopt : std::optional<Counters>(found->second);
}

std::map<qint32, UnsavedTraffic::Counters> UnsavedTraffic::TakeAll()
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
