#include "clock.h"
#include "clockreadings.h"
#include "datevalue.h"

#include <QTest>

#include <cstdlib>
#include <limits>

namespace
{
constexpr qint64 NoSeance = std::numeric_limits<qint64>::min();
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

    // The readings at a start, seconds after those the run before stored at 02:58:40 Berlin summer time on
    // the night of the autumn change ("a": the same boot, "b": another, "": none stored): the move carried.
    void moveWhileStopped_data()
    {
        QTest::addColumn<QString>("boot");
        QTest::addColumn<qint64>("wall");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<qint64>("real");
        QTest::addColumn<qint64>("seanceAhead");
        QTest::addColumn<qint64>("move");
        constexpr qint64 S = 80;
        constexpr qint64 H = 3600;
        constexpr qint64 B = -600;
        QTest::newRow("same boot, ten minutes back") << "a" << S + B << S + B << S << NoSeance << B;
        QTest::newRow("same boot, an hour forward") << "a" << S + H << S + H << S << NoSeance << H;
        QTest::newRow("same boot, autumn change") << "a" << S - H << S << S << NoSeance << -H;
        QTest::newRow("a boot clock gone back is another boot") << "a" << S << S << -S << NoSeance << 0LL;
        QTest::newRow("other boot, nothing moved") << "b" << S << S << S << NoSeance << 0LL;
        QTest::newRow("other boot, ten minutes back") << "b" << S + B << S + B << S << NoSeance << S + B;
        QTest::newRow("other boot, autumn change") << "b" << S - H << S << S << NoSeance << -H;
        QTest::newRow("other boot, spring change") << "b" << S + H << S << S << NoSeance << H;
        QTest::newRow("other boot, an hour forward is not told") << "b" << S + H << S + H << S << NoSeance << 0LL;
        QTest::newRow("other boot, a seance begun after the stop") << "b" << B << B << S << 5LL << B - 5;
        QTest::newRow("none stored, a seance ahead") << "" << B << B << S << 0LL << B;
        QTest::newRow("none stored, no seance ahead") << "" << B << B << S << NoSeance << 0LL;
    }

    void moveWhileStopped()
    {
        QFETCH(QString, boot);
        QFETCH(qint64, wall);
        QFETCH(qint64, utc);
        QFETCH(qint64, real);
        QFETCH(qint64, seanceAhead);
        const qint64 stop = DateValue::Make(2026, 10, 25, 2, 58, 40).toMSecsSinceEpoch();
        const ClockReadings last{stop, stop - 7200000, 5000000, QStringLiteral("a")};
        const ClockReadings start{stop + wall * 1000,
                                  last.UtcMs + utc * 1000,
                                  last.BootMs + real * 1000,
                                  boot.isEmpty() ? QStringLiteral("b") : boot};
        const auto begin = seanceAhead == NoSeance ? std::nullopt : std::optional<qint64>(stop + seanceAhead * 1000);
        const auto stored = boot.isEmpty() ? std::nullopt : std::optional<ClockReadings>(last);
        QFETCH(qint64, move);
        QCOMPARE(MoveWhileStoppedMs(stored, start, begin), move * 1000);
    }

    // The file's line as earlier versions wrote it still reads; a carry's identity follows the boot's.
    void readingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("boot");
        QTest::addColumn<qint64>("carry");
        QTest::newRow("earlier version") << "1 2 3 a" << true << "a" << 0LL;
        QTest::newRow("earlier version, no boot") << "1 2 3" << true << "" << 0LL;
        QTest::newRow("after a carry") << "1 2 3 a 9" << true << "a" << 9LL;
        QTest::newRow("after a carry, no boot") << "1 2 3 - 9" << true << "" << 9LL;
        QTest::newRow("no carry named") << "1 2 3 a 0" << false << "" << 0LL;
        QTest::newRow("a field too many") << "1 2 3 a 9 9" << false << "" << 0LL;
    }

    void readingsText()
    {
        QFETCH(QString, text);
        const auto readings = ClockReadings::FromText(text);
        QTEST(bool(readings), "valid");
        if (readings) {
            QTEST(readings->BootId, "boot");
            QTEST(readings->CarryId, "carry");
            QCOMPARE(readings->ToText(), text);
        }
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
