#include "clock.h"
#include "datevalue.h"

#include <QTest>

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
        Clock::AdvanceRealTime(-3600000);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
