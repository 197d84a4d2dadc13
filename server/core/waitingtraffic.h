#pragma once

#include <QString>

#include <functional>

// Traffic figures that wait in memory to be written to the database (a seance's counters, rows of
// the Traffic table), for the main log's line after lines were lost: each place that keeps some
// registers, for as long as it lives, how many it keeps. Sources of one caption add up.
class WaitingTraffic final
{
public:
    WaitingTraffic(const QString &Caption, std::function<qint64()> Count);
    ~WaitingTraffic();
    WaitingTraffic(const WaitingTraffic &) = delete;
    WaitingTraffic &operator=(const WaitingTraffic &) = delete;

    // Notes how many wait now, so that the summary tells the most that waited.
    static void Sample();
    // "Ждали записи в базу данных: <caption> — <most>, ..." for every caption, the most that waited
    // since the summary was last told; empty when no source is registered.
    static QString Summary();
    // The summary is told: the next one counts from the next sample.
    static void Told();

private:
    QString m_caption;
    std::function<qint64()> m_count;
};
