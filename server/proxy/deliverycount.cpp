/*
 * Keeps writes as running end offsets in a queue and gives them out in pieces as Reached grows:
 * after writes of 100 and 50 bytes, Next(120) gives 100 with the first URL, again 20 with the
 * second URL, then Next(150) gives 30 with none.
 */
#include "proxy/deliverycount.h"

#include <utility>

void DeliveryCount::Add(qint64 Bytes, const QString &URL)
{
    m_written += Bytes;
    m_writes.push_back({.End = m_written, .URL = URL});
}

bool DeliveryCount::Next(qint64 Reached, Piece &Next)
{
    if (m_writes.empty() || Reached <= m_offered) {
        return false;
    }
    Write &write = m_writes.front();
    const qint64 upTo = qMin(Reached, write.End);
    Next.Length = upTo - m_offered;
    // The URL goes with the first piece of its write only.
    Next.URL = std::exchange(write.URL, QString());
    m_offered = upTo;
    if (upTo == write.End) {
        m_writes.pop_front();
    }
    return true;
}

qint64 DeliveryCount::Written() const
{
    return m_written;
}

qint64 DeliveryCount::Unoffered() const
{
    return m_written - m_offered;
}
