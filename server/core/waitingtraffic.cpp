/*
 * Keeps one registry, for the whole process, of sources that count traffic figures waiting in
 * memory. Each source adds itself as it is made and removes itself as it is destroyed. Sample adds
 * up the figures of each caption and raises that caption's highest seen figure; Summary samples,
 * then formats the highs; Told resets them for the captions whose sources still live.
 */
#include "core/waitingtraffic.h"

#include <QList>
#include <QMap>

namespace
{
// The sources in the order of registering; the most of each caption since the summary was told.
struct Registry
{
    QList<const WaitingTraffic *> Sources;
    QMap<QString, qint64> Most;
};

Registry &Sources()
{
    // Made on the heap and never deleted, so it lives to the program's end and a source's
    // destructor can reach it whenever it runs.
    static auto *registry = new Registry();
    return *registry;
}
} // namespace

WaitingTraffic::WaitingTraffic(const QString &Caption, std::function<qint64()> Count)
    : m_caption(Caption)
    , m_count(std::move(Count))
{
    Sources().Sources.append(this);
    // Re-inserting the caption's present value (zero when new) keeps a high already raised by
    // another source of that caption, and lets the caption show in the summary before any sample.
    Sources().Most.insert(m_caption, Sources().Most.value(m_caption));
}

WaitingTraffic::~WaitingTraffic()
{
    Sources().Sources.removeOne(this);
}

void WaitingTraffic::Sample()
{
    QMap<QString, qint64> now;
    for (const WaitingTraffic *source : std::as_const(Sources().Sources)) {
        // Sources sharing a caption add up: two sources counting 3 and 4 give 7.
        now[source->m_caption] += source->m_count();
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        qint64 &most = Sources().Most[it.key()];
        most = qMax(most, it.value());
    }
}

QString WaitingTraffic::Summary()
{
    Sample();
    QStringList parts;
    for (auto it = Sources().Most.cbegin(); it != Sources().Most.cend(); ++it) {
        parts.append(it.key() + QStringLiteral(" — ") + QString::number(it.value()));
    }
    return parts.isEmpty() ? QString()
                           : QStringLiteral("Ждали записи в базу данных: ") + parts.join(QStringLiteral(", "));
}

void WaitingTraffic::Told()
{
    // Clearing first drops the captions with no living source; the rest start again from zero.
    Sources().Most.clear();
    for (const WaitingTraffic *source : std::as_const(Sources().Sources)) {
        Sources().Most.insert(source->m_caption, 0);
    }
}
