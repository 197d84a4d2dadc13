#include "clock.h"
#include "clockreadings.h"
#include "datevalue.h"

#include <QTest>

#include <cstdlib>
#include <limits>

namespace
{
constexpr qint64 NoSeanceAhead = std::numeric_limits<qint64>::min();

// The last readings of a run in Berlin summer time, 02:58:40 on the night of the autumn change.
ClockReadings LastReadings()
{
    const qint64 wall = DateValue::Make(2026, 10, 25, 2, 58, 40).toMSecsSinceEpoch();
    constexpr qint64 SummerOffsetMs = 7200000;
    return {wall, wall - SummerOffsetMs, 5000000, QStringLiteral("boot-a")};
}
} // namespace

// The moves of the wall clock against real time that Clock notices.
class TestClock : public QObject
{
    Q_OBJECT

private slots:

    void cleanup()
    {
        Clock::SetNow(QDateTime());
    }

    // The wall clock set SetNow's way after real time went on by realMs: what is pending, and
    // what is pending once that was settled and real time went on by another second.
    void moves_data()
    {
        QTest::addColumn<qint64>("realMs");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<qint64>("afterSettling");
        QTest::newRow("real time passes") << 90000LL << 90000LL << false << 0LL << 0LL;
        QTest::newRow("the test sets the clock on") << 0LL << 7200000LL << true << 0LL << 0LL;
        QTest::newRow("spring forward") << 1000LL << 3601000LL << false << 3600LL << 0LL;
        QTest::newRow("fall back") << 1000LL << -3599000LL << false << -3600LL << 0LL;
        QTest::newRow("ten minutes back") << 30000LL << -570000LL << false << -600LL << 0LL;
        QTest::newRow("a slow step under the threshold") << 60000LL << 61900LL << false << 0LL << 0LL;
        QTest::newRow("the threshold") << 0LL << 2000LL << false << 2LL << 0LL;
        // The rest of a rounded move stays pending and counts with the next.
        QTest::newRow("rounded to the second") << 0LL << 2600LL << false << 3LL << 0LL;
        QTest::newRow("suspended an hour") << 3600000LL << 3600000LL << false << 0LL << 0LL;
    }

    void moves()
    {
        QFETCH(qint64, realMs);
        QFETCH(qint64, wallMs);
        QFETCH(bool, follows);
        const QDateTime start = DateValue::Make(2026, 3, 29, 1, 59, 0);
        Clock::SetNow(start);
        QCOMPARE(Clock::PendingMove(), 0);
        Clock::AdvanceRealTime(realMs);
        Clock::SetNow(start.addMSecs(wallMs), follows ? Clock::RealTime::Follows : Clock::RealTime::Stays);
        QTEST(Clock::PendingMove(), "pending");
        // Asking again changes nothing until the move is settled.
        QTEST(Clock::PendingMove(), "pending");
        Clock::SettleMove(Clock::PendingMove());
        Clock::AdvanceRealTime(1000);
        Clock::SetNow(Clock::Now().addSecs(1), Clock::RealTime::Stays);
        QTEST(Clock::PendingMove(), "afterSettling");
    }

    // The readings at a start against the last ones kept by the run before: the move carried.
    void moveWhileStopped_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<qint64>("utcMs");
        QTest::addColumn<qint64>("bootMs");
        QTest::addColumn<bool>("sameBoot");
        QTest::addColumn<qint64>("latestBeginMs");
        QTest::addColumn<qint64>("moveMs");
        constexpr qint64 Stop = 80000;
        constexpr qint64 Hour = 3600000;
        constexpr qint64 Back = -600000;
        constexpr qint64 None = NoSeanceAhead;
        QTest::newRow("same boot, nothing moved") << true << Stop << Stop << Stop << true << None << 0LL;
        QTest::newRow("same boot, ten minutes back")
            << true << Stop + Back << Stop + Back << Stop << true << None << Back;
        QTest::newRow("same boot, an hour forward")
            << true << Stop + Hour << Stop + Hour << Stop << true << None << Hour;
        QTest::newRow("same boot, autumn change") << true << Stop - Hour << Stop << Stop << true << None << -Hour;
        QTest::newRow("a boot clock gone back is another boot") << true << Stop << Stop << -Stop << true << None << 0LL;
        QTest::newRow("other boot, nothing moved") << true << Stop << Stop << Stop << false << None << 0LL;
        QTest::newRow("other boot, ten minutes back")
            << true << Stop + Back << Stop + Back << Stop << false << None << Stop + Back;
        QTest::newRow("other boot, autumn change") << true << Stop - Hour << Stop << Stop << false << None << -Hour;
        QTest::newRow("other boot, spring change") << true << Stop + Hour << Stop << Stop << false << None << Hour;
        QTest::newRow("other boot, an hour forward is not told")
            << true << Stop + Hour << Stop + Hour << Stop << false << None << 0LL;
        QTest::newRow("other boot, a seance begun after the last readings")
            << true << Back << Back << Stop << false << 5000LL << Back - 5000;
        QTest::newRow("no readings, a seance ahead") << false << Back << Back << Stop << false << 0LL << Back;
        QTest::newRow("no readings, no seance ahead") << false << Back << Back << Stop << false << None << 0LL;
    }

    void moveWhileStopped()
    {
        QFETCH(bool, kept);
        QFETCH(qint64, wallMs);
        QFETCH(qint64, utcMs);
        QFETCH(qint64, bootMs);
        QFETCH(bool, sameBoot);
        QFETCH(qint64, latestBeginMs);
        const ClockReadings last = LastReadings();
        const ClockReadings start{last.WallMs + wallMs,
                                  last.UtcMs + utcMs,
                                  last.BootMs + bootMs,
                                  sameBoot ? last.BootId : QStringLiteral("boot-b")};
        const std::optional<qint64> latestBegin =
            latestBeginMs != NoSeanceAhead ? std::optional<qint64>(last.WallMs + latestBeginMs) : std::nullopt;
        QTEST(MoveWhileStoppedMs(kept ? std::optional<ClockReadings>(last) : std::nullopt, start, latestBegin),
              "moveMs");
    }

    void systemClockAgainstRealTime()
    {
        QCOMPARE(Clock::PendingMove(), 0);
        // Real time an hour on while the wall clock stays: it went an hour back.
        Clock::AdvanceRealTime(3600000);
        QCOMPARE(Clock::PendingMove(), -3600);
        Clock::SettleMove(-3600);
        QCOMPARE(Clock::PendingMove(), 0);
        // To a test's clock and back is never a move, however far apart they are.
        Clock::SetNow(DateValue::Make(2001, 1, 1));
        QCOMPARE(Clock::PendingMove(), 0);
        Clock::SetNow(QDateTime());
        QCOMPARE(Clock::PendingMove(), 0);
        // A move made while the program was stopped is pending as if made now; the readings leave it out.
        const qint64 before = Clock::Readings().WallMs;
        Clock::AddPendingMove(-600000);
        QCOMPARE(Clock::PendingMove(), -600);
        QVERIFY(std::llabs(Clock::Readings().WallMs - before - 600000) < Clock::MoveThresholdMs);
        Clock::SettleMove(-600);
        QCOMPARE(Clock::PendingMove(), 0);
        Clock::AdvanceRealTime(-3600000);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
