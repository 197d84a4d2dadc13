/*
 * Unit tests for the computer and seance lookups, run against a fresh test database built in init
 * and torn down in cleanup, with the main log and message-box records captured so each check can
 * read what was logged or shown. Most tests add rows through CoreDatabase, then call
 * GetComputerCode(0, true) so the lookup cache sees them before querying. Times come from March,
 * and the clock-move test also drives Clock and holds. Failure paths are provoked by renaming
 * tables or adding refusal triggers, then undone before the test checks recovery.
 */
#include "clock.h"
#include "core/carriedreadings.h"
#include "core/clockkeeper.h"
#include "core/clockmoves.h"
#include "core/computerlookups.h"
#include "core/dbvalues.h"
#include "core/mainlog.h"
#include "core/widgets/messagebox.h"
#include "coredatabase.h"
#include "datafolder.h"
#include "datevalue.h"
#include "mainlogtext.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace
{
// Builds a local time in a fixed month, so tests only vary the day and time of day.
QDateTime March(int Day, int Hours, int Minutes = 0, int Seconds = 0)
{
    return DateValue::Make(2026, 3, Day, Hours, Minutes, Seconds);
}
} // namespace

class TestComputerLookups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freeNumber();
    void cacheSeesNewComputersOnlyAfterRebuild();
    void seanceBoundsAreInclusive();
    void unknownNumberFindsNoSeance();
    void computerNames();
    void unknownComputerNameShowsAText();
    void numberByIPAndIPByNumber();
    void unknownIPWritesNothingToTheLog();
    void strangersWhileTheComputersCannotBeRead();
    void computersAsSelectionEntries();
    void warnings();
    void clockMoveIsCarriedOnceAndWhole();
    void seancesAheadOfTheClock();
    void readingsThatCannotBeStored();

private:
    // Reads a seance's EndDate straight from the database, bypassing the lookups; the record must
    // exist, since the result is dereferenced unchecked.
    QDateTime EndOf(qint32 Seance) const;

    std::unique_ptr<CoreDatabase> m_db;
};

// Each test gets its own database and main log; TakeRecords drains boxes left over, so later
// counts start from zero.
void TestComputerLookups::init()
{
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->Start(err), qPrintable(err));
    QVERIFY(InitMainLog());
    MessageBox::TakeRecords();
}

// Passing a null time to SetNow keeps a fixed clock from one test from reaching the next.
void TestComputerLookups::cleanup()
{
    ReleaseMainLog();
    m_db.reset();
    Clock::SetNow(QDateTime());
}

QDateTime TestComputerLookups::EndOf(qint32 Seance) const
{
    return DateValueOf(*m_db->Record(QStringLiteral("Seances"), Seance), QStringLiteral("EndDate"));
}

// With computers 1, 2 and 4, the lowest unused number is the gap 3, not 5; an empty table gives 1.
void TestComputerLookups::freeNumber()
{
    QCOMPARE(GetFreeComputerNum(), 1);
    m_db->AddComputer(1);
    m_db->AddComputer(2);
    m_db->AddComputer(4);
    // Rebuilds the cache so the new computers count; the number argument is unused for that
    // purpose here.
    GetComputerCode(0, true);
    QCOMPARE(GetFreeComputerNum(), 3);
}

void TestComputerLookups::cacheSeesNewComputersOnlyAfterRebuild()
{
    const qint32 first = m_db->AddComputer(1);
    QCOMPARE(GetComputerCode(1, true), first);
    const qint32 second = m_db->AddComputer(2);
    QString err;
    // Without the rebuild flag the cache still holds only computer 1, so number 2 gives code 0 and
    // no record.
    QCOMPARE(GetComputerCode(2, false), 0);
    QVERIFY(!GetComputerRecord(2, err));
    QCOMPARE(GetComputerCode(2, true), second);
    QCOMPARE(GetComputerRecord(2, err)->Code(), second);
}

void TestComputerLookups::seanceBoundsAreInclusive()
{
    const qint32 computer = m_db->AddComputer(5);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const qint32 seance = m_db->AddSeance(computer, desktop, rate, March(5, 10), March(5, 11));
    GetComputerCode(0, true);
    // Both ends match: 10:00 and 11:00 find the seance, while one second past either end finds
    // none.
    QCOMPARE(GetSeanceCodeAt(5, March(5, 10)), seance);
    QCOMPARE(GetSeanceCodeAt(5, March(5, 11)), seance);
    QCOMPARE(GetSeanceCodeAt(5, March(5, 11, 0, 1)), 0);
    QCOMPARE(GetSeanceCodeAt(5, March(5, 9, 59, 59)), 0);
    // Number 6 has no computer, so no seance is found even inside the seance's hours.
    QVERIFY(!GetSeanceAt(6, March(5, 10, 30)));
}

void TestComputerLookups::unknownNumberFindsNoSeance()
{
    const qint32 computer = m_db->AddComputer(1);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    m_db->AddSeance(computer, desktop, rate, March(5, 10), March(5, 11));
    GetComputerCode(0, true);
    QVERIFY(GetSeanceAt(1, March(5, 10, 30)));
    QVERIFY(!GetSeanceAt(99, March(5, 10, 30)));
    QCOMPARE(GetSeanceCodeAt(99, March(5, 10, 30)), 0);
}

void TestComputerLookups::computerNames()
{
    m_db->AddComputer(3, QStringLiteral("Касса"));
    m_db->AddComputer(4);
    GetComputerCode(0, true);
    // A named computer shows as "number: name"; an unnamed one as its bare number, and neither
    // opens a box.
    QCOMPARE(GetComputerName(3), QStringLiteral("3: Касса"));
    QCOMPARE(GetComputerName(4), QStringLiteral("4"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void TestComputerLookups::unknownComputerNameShowsAText()
{
    // The queued Ok answers the error box the lookup is expected to show, so the test does not
    // block.
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QCOMPARE(GetComputerName(9), QString());
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Text, QStringLiteral("Компьютер №9 не найден!"));
    QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
}

void TestComputerLookups::numberByIPAndIPByNumber()
{
    m_db->AddComputer(7);
    GetComputerCode(0, true);
    // The test database gives computer 7 this loopback address, so the lookup works in both
    // directions.
    QCOMPARE(GetComputerNumByIP(QStringLiteral("127.0.0.7")), 7);
    QCOMPARE(GetComputerIPByNum(7), QStringLiteral("127.0.0.7"));
    // An unknown number yields an empty string rather than a box.
    QCOMPARE(GetComputerIPByNum(8), QString());
}

void TestComputerLookups::unknownIPWritesNothingToTheLog()
{
    const QString before = MainLogText();
    // An address no computer has gives 0 without adding a log line.
    QCOMPARE(GetComputerNumByIP(QStringLiteral("10.1.1.1")), 0);
    QCOMPARE(MainLogText(), before);
}

// A stranger's address is read once until the computers change. While they cannot be read, the
// club's computers stay known however many strangers ask, and a new stranger's failure is logged once.
void TestComputerLookups::strangersWhileTheComputersCannotBeRead()
{
    m_db->AddComputer(1);
    m_db->AddComputer(2);
    GetComputerCode(0, true);
    const QString stranger = QStringLiteral("10.9.9.9");
    QCOMPARE(GetComputerNumByIP(stranger), 0);
    // Renaming the table makes every later read of computers fail until it is renamed back.
    QVERIFY(m_db->Execute(QStringLiteral("ALTER TABLE Computers RENAME TO ComputersAway")));
    const QStringList before = MainLogEntries();
    // Remembered: no read, so nothing to fail.
    QCOMPARE(GetComputerNumByIP(stranger), 0);
    QCOMPARE(MainLogEntries(), before);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(GetComputerNumByIP(QStringLiteral("10.8.8.8")), 0);
        QCOMPARE(GetComputerNumByIP(QStringLiteral("127.0.0.2")), 2);
        QCOMPARE(GetComputerNumByIP(QStringLiteral("127.0.0.1")), 1);
    }
    const QStringList failed = MainLogEntries().mid(before.size());
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(QStringLiteral("! GetComputerNumByIP: Ошибка поиска компьютера по IP-адресу "
                                                      "'10.8.8.8': ")),
             qPrintable(failed.first()));
    QVERIFY(m_db->Execute(QStringLiteral("ALTER TABLE ComputersAway RENAME TO Computers")));
    // A computer the program adds at the stranger's address is found at its next request.
    m_db->Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 3}, {QStringLiteral("IP"), stranger}});
    QCOMPARE(GetComputerNumByIP(stranger), 3);
}

void TestComputerLookups::computersAsSelectionEntries()
{
    // An empty table still gives a list, not null.
    QCOMPARE(GetComputers()->Count(), 0);
    m_db->AddComputer(4);
    m_db->AddComputer(1);
    m_db->AddComputer(2);
    const auto buttons = GetComputers();
    QList<qint32> numbers;
    // Entries come back sorted by number whatever the insert order, all enabled and none selected;
    // no rebuild is needed for these.
    for (const auto &button : *buttons) {
        numbers.append(button->ComputerNum());
        QVERIFY(button->Enabled());
        QVERIFY(!button->Selected());
    }
    QCOMPARE(numbers, (QList<qint32>{1, 2, 4}));
}

void TestComputerLookups::warnings()
{
    // The level picks the icon: 0 gives Critical and 1 Information. Each shown box needs its own
    // queued answer.
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    ShowWarning(QStringLiteral("Первое"), 0, true);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    ShowWarning(QStringLiteral("Второе"), 1, true);
    // False shows no box, so only two boxes are recorded, yet all three texts reach the log.
    ShowWarning(QStringLiteral("Третье"), 1, false);
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).Icon, QMessageBox::Critical);
    QCOMPARE(boxes.at(0).Title, QStringLiteral("Внимание!"));
    QCOMPARE(boxes.at(1).Icon, QMessageBox::Information);
    const QString log = MainLogText();
    QVERIFY(log.contains(QStringLiteral(" ! Первое\r\n")));
    QVERIFY(log.contains(QStringLiteral(" ! Второе\r\n")));
    QVERIFY(log.contains(QStringLiteral(" ! Третье\r\n")));
}

// The clock set ten minutes back at 15:00: the seances move with it once, in one transaction, and a
// refused write leaves them all where they were. Inside a transaction or a hold they are read where
// they stand; other readers wait for the hold.
void TestComputerLookups::clockMoveIsCarriedOnceAndWhole()
{
    Clock::SetNow(March(5, 15, 0));
    const qint32 first = m_db->AddComputer(1);
    const qint32 second = m_db->AddComputer(2);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const qint32 running = m_db->AddSeance(first, desktop, rate, March(5, 14, 30), March(5, 15, 30));
    // Used up in the ten minutes the clock repeats, then used up long before.
    const qint32 usedUp = m_db->AddSeance(first, desktop, rate, March(5, 14, 45), March(5, 14, 55));
    const qint32 old = m_db->AddSeance(first, desktop, rate, March(5, 13, 0), March(5, 14, 0));
    // Refused ends at 15:20 so that after the move it still runs at 14:50, ending 15:10.
    const qint32 refused = m_db->AddSeance(second, desktop, rate, March(5, 14, 0), March(5, 15, 20));
    GetComputerCode(0, true);
    QCOMPARE(GetSeanceCodeAt(1, QDateTime()), running);
    // Sets the clock back ten minutes, from 15:00 to 14:50, which the next lookup must carry into
    // the seances.
    Clock::SetNow(March(5, 14, 50), Clock::RealTime::Stays);
    // The trigger makes the update of one seance fail, so the whole carry must be undone and
    // running keep its 15:30 end.
    QVERIFY(m_db->AddRefusal(QStringLiteral("Seances"),
                             QStringLiteral("UPDATE"),
                             QStringLiteral("NEW.Code = %1").arg(refused)));
    QString err;
    QVERIFY(!GetSeanceAt(1, QDateTime(), err));
    QVERIFY2(err.startsWith(QStringLiteral("Сеансы не перенесены после сдвига системного времени: ")), qPrintable(err));
    QCOMPARE(EndOf(running), March(5, 15, 30));
    // The trigger is dropped by name; the ODBC backend's syntax also names the table.
    QVERIFY(m_db->Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_1 ON Seances")
                                                 : QStringLiteral("DROP TRIGGER qm_refusal_1")));
    // The readings of the carry are refused: the seances stay where they were, the move pending.
    QVERIFY(m_db->AddRefusal(QStringLiteral("Config"), QStringLiteral("INSERT"), QStringLiteral("1 = 1")));
    QVERIFY(!GetSeanceAt(1, QDateTime(), err));
    QCOMPARE(EndOf(running), March(5, 15, 30));
    // With the readings refused nothing was stored, so loading finds none and that is not an
    // error.
    QVERIFY(!LoadCarriedReadings(err) && err.isEmpty());
    QVERIFY(m_db->Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_2 ON Config")
                                                 : QStringLiteral("DROP TRIGGER qm_refusal_2")));
    {
        // Inside a transaction the lookup reads seances where they stand and does not start the
        // carry.
        Rollstrake::Transaction transaction;
        QVERIFY(transaction.Begin(err));
        QCOMPARE(GetSeanceCodeAt(1, March(5, 15, 0)), running);
    }
    {
        ClockMoveHold hold;
        // While held, the lookup refuses with an error instead of carrying the move; after Resume
        // it answers again.
        QVERIFY(!GetSeanceAt(1, QDateTime(), err));
        QVERIFY(!err.isEmpty());
        hold.Resume();
        QCOMPARE(GetSeanceCodeAt(1, March(5, 15, 0)), running);
    }
    // Leaving the hold lets this lookup carry the move.
    QCOMPARE(GetSeanceCodeAt(1, QDateTime()), running);
    QCOMPARE(GetSeanceCodeAt(2, QDateTime()), refused);
    // Each end moves back 600 s: 15:30 to 15:20, 14:55 to 14:45, 15:20 to 15:10; 14:00 ended
    // before 14:50 and stays, so three seances move.
    const QList<QDateTime> moved{March(5, 15, 20), March(5, 14, 45), March(5, 14, 0), March(5, 15, 10)};
    QCOMPARE((QList{EndOf(running), EndOf(usedUp), EndOf(old), EndOf(refused)}), moved);
    // A second lookup must not move them again: the carry is done once.
    GetSeanceCodeAt(1, QDateTime());
    QCOMPARE((QList{EndOf(running), EndOf(usedUp), EndOf(old), EndOf(refused)}), moved);
    QCOMPARE(MainLogText().count(QStringLiteral(
                 " i Системное время сдвинулось на -600 с: 05/03/2026 14:50:00 вместо 05/03/2026 15:00:00; "
                 "перенесено сеансов: 3\r\n")),
             1);
    // The readings written with the carry: the clock as it reads once the move is carried.
    const auto carried = LoadCarriedReadings(err);
    QVERIFY2(carried, qPrintable(err));
    // The stored readings name the carry and hold the clock as it read once set back, at 14:50.
    QVERIFY(carried->CarryId != 0);
    QCOMPARE(carried->WallMs, March(5, 14, 50).toMSecsSinceEpoch());
}

// A seance ahead of the clock (set back while the program was not running) is not yet, nor ended.
void TestComputerLookups::seancesAheadOfTheClock()
{
    const qint32 computer = m_db->AddComputer(1);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const qint32 ahead = m_db->AddSeance(computer, desktop, rate, March(5, 15, 2, 10), March(5, 15, 12, 10));
    m_db->AddSeance(computer, desktop, rate, March(5, 13, 0), March(5, 14, 0));
    GetComputerCode(0, true);
    QString err;
    // At 14:53:15 the seance 15:02:10 to 15:12:10 has not begun, so GetSeanceAt finds none while
    // GetSeanceFrom finds it as still to come.
    QVERIFY(!GetSeanceAt(1, March(5, 14, 53, 15), err));
    QCOMPARE(GetSeanceFrom(1, March(5, 14, 53, 15), err)->Code(), ahead);
    // The end is inclusive here too: 15:12:10 matches, one second later does not.
    QCOMPARE(GetSeanceFrom(1, March(5, 15, 12, 10), err)->Code(), ahead);
    QVERIFY(!GetSeanceFrom(1, March(5, 15, 12, 11), err));
    // A computer that does not exist gives null without setting an error.
    QVERIFY(!GetSeanceFrom(2, March(5, 14, 0), err));
    QVERIFY(err.isEmpty());
}

// A data folder that takes no file: the start goes on, the fault is logged when it begins and when
// it ends, not at every refresh.
void TestComputerLookups::readingsThatCannotBeStored()
{
    const QString folder = DataFolder::Path();
    ClockKeeper keeper;
    // A subfolder that is never created, so writing the readings file fails from the start.
    DataFolder::SetDataFolder(QDir(folder).filePath(QStringLiteral("gone")));
    keeper.Start();
    constexpr qint64 Carry = 17;
    // A second failure while the fault persists is counted but not logged again.
    ClockKeeper::Carried(Carry);
    DataFolder::SetDataFolder(folder);
    // With the real folder back the write succeeds and one recovery line reports both failed
    // writes.
    ClockKeeper::Carried(Carry);
    QCOMPARE(MainLogText().count(QStringLiteral(" ! Показания часов не сохранены: ")), 1);
    QCOMPARE(MainLogText().count(QStringLiteral(" i Показания часов снова сохраняются; не сохранены 2 раз\r\n")), 1);
    QString err;
    // The file written after recovery holds the last carry id, 17.
    const auto kept = LoadClockReadings(DataFolder::FilePath(QStringLiteral("qmclock.dat")), err);
    QVERIFY2(kept, qPrintable(err));
    QCOMPARE(kept->CarryId, Carry);
}

QTEST_MAIN(TestComputerLookups)
#include "tst_computerlookups.moc"
