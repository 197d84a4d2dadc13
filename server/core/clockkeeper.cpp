#include "core/clockkeeper.h"

#include "clock.h"
#include "clockreadings.h"
#include "core/carriedreadings.h"
#include "core/clockmoves.h"
#include "core/dbvalues.h"
#include "core/mainlog.h"
#include "datafolder.h"
#include "entitylib.h"

#include <optional>

namespace
{
const QString ReadingsFile = QStringLiteral("qmclock.dat");
const QString BeginField = QStringLiteral("BeginDate");

ClockKeeper *&Running()
{
    static ClockKeeper *keeper = nullptr;
    return keeper;
}

// The last carry this run knows of: the stored one at the start, then each carry's.
qint64 &KnownCarry()
{
    static qint64 carry = 0;
    return carry;
}

// The readings to compare the start with, the carry they follow known from now on. Failures are
// logged: without the database's readings the file's are taken, as before carries were kept.
std::optional<ClockReadings> StoredReadings()
{
    QString err;
    const auto kept = LoadClockReadings(DataFolder::FilePath(ReadingsFile), err);
    if (!err.isEmpty()) {
        MainLog().Log(err, Logger::KindError);
    }
    const auto carried = LoadCarriedReadings(err);
    if (!err.isEmpty()) {
        MainLog().Log(QStringLiteral("Показания часов не прочитаны из базы данных: ") + err, Logger::KindError);
    }
    const auto stored = LatestReadings(kept, carried);
    KnownCarry() = stored ? stored->CarryId : 0;
    return stored;
}

// The latest begin of a seance that lies ahead of the clock (zone-free milliseconds): a move back of
// the clock at least that far. Nothing when there is none or the seances cannot be read (logged).
std::optional<qint64> LatestBeginAhead(const QDateTime &Now)
{
    QString err;
    std::optional<qint64> latest;
    const auto table = DBTable(QStringLiteral("Seances"), err);
    if (table) {
        const auto filter = table->GetNewFilter();
        const auto begin = filter->Item(BeginField);
        begin->SetCondition(Rollstrake::cMore);
        begin->SetValue(Now);
        if (const auto seances = table->GetDBRecords(filter, err)) {
            for (const auto &seance : *seances) {
                const qint64 ms = DateValueOf(*seance, BeginField).toMSecsSinceEpoch();
                latest = qMax(latest.value_or(ms), ms);
            }
        }
    }
    if (!err.isEmpty()) {
        MainLog().Log(QStringLiteral("Сеансы впереди системного времени не прочитаны: ") + err, Logger::KindError);
    }
    return latest;
}
} // namespace

ClockKeeper::ClockKeeper(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ClockKeeper::Store);
}

ClockKeeper::~ClockKeeper()
{
    if (Running() == this) {
        Running() = nullptr;
    }
}

void ClockKeeper::Start()
{
    const ClockReadings start = Clock::Readings();
    const qint64 move = MoveWhileStoppedMs(StoredReadings(), start, LatestBeginAhead(Clock::Now()));
    if (move != 0) {
        QString err;
        Clock::AddPendingMove(move);
        if (!FollowClockMove(err)) {
            MainLog().Log(err, Logger::KindError);
        }
    }
    Running() = this;
    Store();
    m_timer.start();
}

void ClockKeeper::Carried(qint64 CarryId)
{
    KnownCarry() = CarryId;
    if (Running()) {
        Running()->Store();
    }
}

void ClockKeeper::Finish()
{
    if (ClockKeeper *keeper = Running()) {
        keeper->Store();
        keeper->m_timer.stop();
        Running() = nullptr;
    }
}

void ClockKeeper::Store()
{
    QString err;
    ClockReadings readings = Clock::Readings();
    readings.CarryId = KnownCarry();
    if (StoreClockReadings(DataFolder::FilePath(ReadingsFile), readings, err)) {
        if (m_failedStores > 0) {
            MainLog().Log(QStringLiteral("Показания часов снова сохраняются; не сохранены %1 раз").arg(m_failedStores),
                          Logger::KindInformation);
        }
        m_failedStores = 0;
        return;
    }
    if (m_failedStores++ == 0) {
        MainLog().Log(QStringLiteral("Показания часов не сохранены: ") + err, Logger::KindError);
    }
}
