/*
 * Checks the seance data layer over a real database, together with the computers panel and single
 * computer tiles built on it, on either engine the test database runs. Each case starts in init
 * from a fresh CoreDatabase, a fixed clock, default settings, an internet desktop and a day rate,
 * and cleanup releases the main log before dropping the database. Rows go in through CoreDatabase,
 * are read by a DbSeanceData, and reach a ComputersFrame or ComputerTile; results are then checked
 * in the stored records, in the recorded feedback and in the main log. The member DbSeanceData
 * lives for the whole run, so the cases that must start with nothing kept make their own.
 */
#include "clock.h"
#include "core/mainlog.h"
#include "core/night.h"
#include "core/settingsstore.h"
#include "coredatabase.h"
#include "datevalue.h"
#include "filesizelimit.h"
#include "mainlogtext.h"
#include "memoryseancedata.h"
#include "seances/computercontrol.h"
#include "seances/computersframe.h"
#include "seances/dbseancedata.h"
#include "steadyclock.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

namespace
{
// Every seance start and end below is an offset from this moment, and the reserves are made for
// its own day, so the tiles see them as today's.
const QDateTime Now = DateValue::Make(2026, 3, 2, 15, 0, 0);

// Makes the database's session refuse writes, or take them again.
void RefuseWrites(bool Refuse)
{
    QString description;
    const QString sql = TestDatabase::IsOdbc() ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ %1")
                                                     .arg(Refuse ? QStringLiteral("ONLY") : QStringLiteral("WRITE"))
                                               : QStringLiteral("PRAGMA query_only = %1").arg(Refuse ? 1 : 0);
    QVERIFY2(Rollstrake::Connection::Current()->Execute(sql, description), qPrintable(description));
}
} // namespace

// The tiles and the panel over a real database, on both engines.
class TestDbSeanceData : public QObject
{
    Q_OBJECT

private:
    // Owned here and rebuilt by init, so no rows survive from one case to the next.
    std::unique_ptr<CoreDatabase> m_db;
    // Not reset by init: whatever it keeps stays across cases, which is why the write-fault cases
    // use a fresh DbSeanceData instead.
    DbSeanceData data;
    // Replaced by init, so the counts of shown and logged messages start at zero in each case.
    RecordingFeedback feedback;
    // Receives lookup errors that the cases do not check.
    QString m_err;
    // Codes of the rows made by init; every seance and reserve refers to them.
    qint32 internetDesktop = 0;
    qint32 rate = 0;

    // Seances whose counters are stored.
    int Stored() const
    {
        // Counts every seance whose Uploaded is at least 10. The refused-seance case saves 10 +
        // index as the upload of seance index, so each stored one counts, while the extra seance
        // it writes keeps an upload of 1 and never does.
        int stored = 0;
        const auto records = m_db->All(QStringLiteral("Seances"));
        for (const auto &record : *records) {
            stored += MoneyValue(*record, QStringLiteral("Uploaded")) >= Currency(10) ? 1 : 0;
        }
        return stored;
    }

    qint32 AddComputer(qint32 num)
    {
        // Each insert is followed by GetComputerCode(0, true), as the panel case also does after
        // removing a computer, before the code is read again.
        const qint32 code = m_db->AddComputer(num);
        GetComputerCode(0, true);
        return code;
    }

private slots:

    void init()
    {
        // The clock is set before anything reads it, so every seance offset is taken from the same
        // instant.
        Clock::SetNow(Now);
        feedback = RecordingFeedback();
        m_db = std::make_unique<CoreDatabase>();
        QString err;
        QVERIFY2(m_db->Start(err), qPrintable(err));
        // The main log must be open before the defaults are written and before any case checks
        // MainLogEntries.
        QVERIFY(InitMainLog());
        SetDefaultSettings();
        internetDesktop =
            m_db->Add(QStringLiteral("Desktops"),
                      {{QStringLiteral("Name"), QStringLiteral("Сеть")}, {QStringLiteral("IsInternet"), 1}});
        // The desktop is flagged as an internet one; the tiles' traffic and internet checks depend
        // on that flag.
        rate = m_db->AddRate(QStringLiteral("День"), 0, 60);
    }

    void cleanup()
    {
        // The log is released while the database still exists, and only then is the database
        // dropped.
        ReleaseMainLog();
        m_db.reset();
    }

    void panelKeepsOneTilePerComputer()
    {
        const qint32 first = AddComputer(1);
        AddComputer(2);
        ComputersFrame frame(data, feedback);
        frame.resize(400, 400);
        frame.LoadSettings();
        // One tile for each of the two computers.
        QCOMPARE(frame.Controls().size(), 2);

        AddComputer(40000);
        QString err;
        // The first computer is removed with the panel still built, so the reload must drop its
        // tile and add one for the new number 40000.
        QVERIFY2(m_db->Table(QStringLiteral("Computers"))->Remove(first, false, err), qPrintable(err));
        GetComputerCode(0, true);
        frame.LoadSettings();
        QVERIFY(!frame.ComputerControlExists(1));
        QVERIFY(frame.ComputerControlExists(2));
        QVERIFY(frame.ComputerControlExists(40000));
        // The tile of computer 2 plus its TileLeft must land at (85, 0): 6000 - 2190 = 3810, 3810
        // / 3 = 1270 in integer division, and 1270 / 15.0 ≈ 84.67, which rounds to 85.
        QCOMPARE(frame.Control(2)->pos() + QPoint(frame.Control(2)->TileLeft(), 0),
                 QPoint(qRound(((6000 - 2190) / 3) / 15.0), 0));
    }

    void seanceIsSentWithItsRecord()
    {
        const qint32 computer = AddComputer(3);
        // The seance began ten minutes ago and runs fifty more, so it is the running one when the
        // panel loads.
        const qint32 seance = m_db->AddSeance(computer, internetDesktop, rate, Now.addSecs(-600), Now.addSecs(3000));
        ComputersFrame frame(data, feedback);
        // Answering with state 0 lets the panel go on to start the seance it found.
        connect(&frame, &ComputersFrame::QueryUserState, &frame, [](QString &, qint32 &state) { state = 0; });
        qint32 sentCode = 0;
        connect(&frame,
                &ComputersFrame::BeginSeance,
                &frame,
                [&](qint32 &, SeanceData::Seance &sent, bool &, bool &result) {
                    QVERIFY(sent.Record);
                    sentCode = sent.Record->Code();
                    result = true;
                });
        frame.LoadSettings();
        QCOMPARE(sentCode, seance);
        // After loading, the tile's user state holds the seance's code.
        QCOMPARE(frame.UserState(3), seance);
    }

    void trafficIsKeptInTheSeance()
    {
        const qint32 computer = AddComputer(4);
        // Set before the seance is added and before the tile reads it, so the limit below uses
        // this value.
        SetConfigValue(QStringLiteral("HourDownloadLimit"), QStringLiteral("1000"));
        const qint32 seance = m_db->AddSeance(computer, internetDesktop, rate, Now.addSecs(-1800), Now.addSecs(3600));
        {
            ComputerTile tile(data, feedback);
            tile.SetState(seance);
            tile.SetComputerNum(4);
            tile.RefreshData();
            // The expected 1536000 equals 1000 × 1024 × 1.5, and the seance lasts 1.5 hours, from
            // 1800 s before the clock to 3600 s after it.
            QCOMPARE(tile.Traffic().DownloadLimit(), Currency(1536000));
            QVERIFY(tile.IncreaseCurSeanceTraffic(4096, 512));
            // Two hours on is past the seance's end, so the next refresh ends it and writes its
            // counters; the clock goes back at once so the later reads use the usual moment.
            Clock::SetNow(Now.addSecs(7200));
            tile.RefreshData(); // the seance has ended: its counters are saved
            Clock::SetNow(Now);
            QCOMPARE(tile.Traffic().SeanceCode(), 0);
        }
        // Read after the tile is gone, so the figures come from the stored row and not from the
        // tile.
        const auto record = m_db->Record(QStringLiteral("Seances"), seance);
        QCOMPARE(MoneyValue(*record, QStringLiteral("Downloaded")), Currency(4096));
        QCOMPARE(MoneyValue(*record, QStringLiteral("Uploaded")), Currency(512));

        // A new tile for the same seance must start from the stored 4096 bytes, not from zero.
        ComputerTile again(data, feedback);
        again.SetState(seance);
        again.SetComputerNum(4);
        again.RefreshData();
        QCOMPARE(again.Traffic().Downloaded(), Currency(4096));
    }

    void countersWaitForTheDatabase_data()
    {
        QTest::addColumn<bool>("room"); // whether there is room again before the run ends
        QTest::newRow("disk full, then room again") << true;
        QTest::newRow("refused until the end") << false;
    }

    // Seances end, one changes its desktop and others count on while the database takes no writes:
    // the fault is said once, and every counter is stored exactly once writes are taken again, or
    // else goes to the main log with its figures at the end of the run.
    void countersWaitForTheDatabase()
    {
        QFETCH(bool, room);
        // Computers 1 to 3 end 300 s after the clock; 4 to 6 run for an hour.
        constexpr int Computers = 6;
        constexpr int Ending = 3;
        QList<qint32> seances;
        for (int num = 1; num <= Computers; ++num) {
            const QDateTime end = Now.addSecs(num <= Ending ? 300 : 3600);
            seances << m_db->AddSeance(AddComputer(num), internetDesktop, rate, Now.addSecs(-600), end);
        }
        // Per seance, the download and upload totals sent to the panel; the stored or logged
        // figures are compared with them at the end.
        QMap<qint32, std::pair<qint64, qint64>> counted;
        DbSeanceData kept; // nothing kept by another case
        // A full disk: no file of the process may grow (a PostgreSQL server has a disk of its own: its
        // session refuses writes). Else only the database refuses.
        std::optional<FileSizeLimit> full;
        // With room, a file size limit of 0 stands for the full disk, and the ODBC session also
        // refuses writes; without room, only the database refuses. Turning it off lifts whichever
        // was set.
        const auto fault = [&](bool On) {
            if (On && room) {
                full.emplace(0);
            } else {
                full.reset();
            }
            if (!room || TestDatabase::IsOdbc()) {
                RefuseWrites(On);
            }
        };
        {
            ComputersFrame frame(kept, feedback);
            connect(&frame, &ComputersFrame::QueryUserState, &frame, [](QString &, qint32 &state) { state = 0; });
            connect(&frame,
                    &ComputersFrame::BeginSeance,
                    &frame,
                    [](qint32 &, SeanceData::Seance &, bool &, bool &result) { result = true; });
            frame.LoadSettings();
            // A fixed seed, so every run sends the same 400 chunks.
            QRandomGenerator random(53);
            const auto traffic = [&](int first) {
                for (int chunk = 0; chunk < 400; ++chunk) {
                    // Picks a computer between first and the last one; after the fault only 4 to 6
                    // get traffic, since 1 to 3 have ended by then.
                    const int num = first + int(random.bounded(Computers - first + 1));
                    const qint32 down = qint32(random.bounded(1, 70000));
                    const qint32 up = qint32(random.bounded(1, 3000));
                    frame.IncreaseCurSeanceTraffic(num, down, up);
                    counted[seances[num - 1]].first += down;
                    counted[seances[num - 1]].second += up;
                }
            };
            traffic(1);

            fault(true);
            // 360 s is past the 300 s end of the first three seances, so the refresh below ends
            // them while nothing can be written.
            Clock::SetNow(Now.addSecs(360));
            // Computer 4 changes its desktop during the fault, so its counters also have to be
            // written while writes fail.
            frame.Control(Ending + 1)->Tile().SeanceChanged(2);
            frame.RefreshAll();
            traffic(Ending + 1);
            MainLog().Log(QStringLiteral("во время сбоя"), Logger::KindInformation);
            frame.RefreshAll();
            // Two refreshes and a log write all fail, yet the fault is shown only once and logged
            // with the same text.
            QCOMPARE(feedback.Shown.size(), 1);
            QVERIFY(feedback.Shown[0].startsWith(
                QStringLiteral("При сохранении информации о доступе в интернет по сеансу произошла ошибка: ")));
            QCOMPARE(feedback.Logged, feedback.Shown);
            // With room, writes come back while the panel is still alive, so its next refresh can
            // store what waited. Without room, the panel is destroyed while writes are still
            // refused.
            if (room) {
                fault(false);
                frame.RefreshAll();
            }
        }
        if (!room) {
            fault(false);
        }
        const QStringList entries = MainLogEntries();
        for (const qint32 seance : std::as_const(seances)) {
            const auto record = m_db->Record(QStringLiteral("Seances"), seance);
            const auto [down, up] = counted.value(seance);
            // Each counted byte is stored as one whole unit of Currency; when nothing could be
            // written the field stays at zero.
            QCOMPARE(MoneyValue(*record, QStringLiteral("Downloaded")),
                     room ? Currency::FromUnits(down * Currency::Scale) : Currency());
            QCOMPARE(MoneyValue(*record, QStringLiteral("Uploaded")),
                     room ? Currency::FromUnits(up * Currency::Scale) : Currency());
            const QString unwritten =
                QStringLiteral("! Не сохранена информация о доступе в интернет по сеансу %1: загружено "
                               "%2 байт, отправлено %3 байт (")
                    .arg(seance)
                    .arg(down)
                    .arg(up);
            // Every unwritten seance gets exactly one line with its code and both totals, and none
            // does when writes came back.
            QCOMPARE(entries.filter(unwritten).size(), room ? 0 : 1);
        }
        const QString log = entries.join(u'\n');
        // With room the log must report four seances waiting for the database and four written
        // later; the text is printed if either line is absent.
        QVERIFY2(!room
                     || (log.contains(QStringLiteral("Ждали записи в базу данных: счётчики трафика сеансов — 4"))
                         && log.contains(QStringLiteral("записана отложенная по сеансам: 4"))),
                 qPrintable(log));
    }

    void refusedSeancesHoldNoOther_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("refused"); // kept seances the database refuses on their own
        // A second refusal that turns down every update once this many seances hold an upload.
        QTest::addColumn<int>("faultAfter");     // counters stored when every update is refused; -1: never
        QTest::newRow("first") << 3 << QList<int>{0} << -1;
        QTest::newRow("middle") << 3 << QList<int>{1} << -1;
        QTest::newRow("last") << 3 << QList<int>{2} << -1;
        // 30 seances with the first refused by itself: a fault after 10 stores 10 and keeps the
        // other 19 good ones until the fault is lifted.
        QTest::newRow("a fault after the pass's 1st seance") << 30 << QList<int>{0} << 1;
        QTest::newRow("a fault after the pass's 10th seance") << 30 << QList<int>{0} << 10;
        QTest::newRow("a fault after the pass's last seance") << 30 << QList<int>{0} << 29;
        QTest::newRow("two refused at the head") << 30 << QList<int>{0, 1} << -1;
        QTest::newRow("one refused with 1,000 behind") << 1001 << QList<int>{0} << -1;
    }

    // Ended seances wait while the database takes no writes; once it takes them again it still
    // refuses some on their own, and perhaps begins to refuse every update midway: the others are
    // stored, a fault keeps every seance, and a refused one is given up with its line only once it was
    // refused while others went in, over UnsavedTraffic::RefusalSpanMs of the steady clock.
    void refusedSeancesHoldNoOther()
    {
        QFETCH(int, total);
        QFETCH(QList<int>, refused);
        QFETCH(int, faultAfter);
        const qint32 computer = AddComputer(1);
        QList<qint32> seances;
        QStringList refusedCodes;
        for (int index = 0; index < total; ++index) {
            // Every seance has already ended, so each save stands on its own.
            seances << m_db->AddSeance(computer, internetDesktop, rate, Now.addSecs(-600), Now.addSecs(-60));
            if (refused.contains(index)) {
                refusedCodes << QString::number(seances.last());
            }
        }
        // One more, written whenever the test wants the database to take something.
        const qint32 other = m_db->AddSeance(computer, internetDesktop, rate, Now.addSecs(-600), Now.addSecs(-60));
        DbSeanceData kept;
        RefuseWrites(true);
        for (int index = 0; index < total; ++index) {
            QString err;
            // Writes are refused, so each save fails and is kept; seance index gets 1000 × (index
            // + 1) downloaded and 10 + index uploaded.
            QVERIFY(!kept.SaveSeanceTraffic(seances[index], Currency(1000 * (index + 1)), Currency(10 + index), err));
        }
        RefuseWrites(false);
        // After writes come back, a refusal on the chosen codes makes those seances fail on their
        // own while the rest still go in.
        QVERIFY(m_db->AddRefusal(QStringLiteral("Seances"),
                                 QStringLiteral("UPDATE"),
                                 QStringLiteral("OLD.Code IN (%1)").arg(refusedCodes.join(u','))));
        const int good = total - int(refused.size());
        if (faultAfter >= 0) {
            QVERIFY(m_db->AddRefusal(
                QStringLiteral("Seances"),
                QStringLiteral("UPDATE"),
                QStringLiteral("(SELECT COUNT(*) FROM Seances WHERE Uploaded > 0) >= %1").arg(faultAfter)));
        }
        // With a fault the writes stop at faultAfter stored seances; without one, every seance
        // that is not refused should be stored.
        const int stored = faultAfter >= 0 ? faultAfter : good;
        // The call count bounds the loop, so a seance that is never written ends the test through
        // the comparison and not by hanging.
        for (int call = 0; call < 1000 && Stored() < stored; ++call) {
            kept.WriteKeptTraffic();
        }
        QCOMPARE(Stored(), stored);
        const QString unwritten = QStringLiteral("! Не сохранена информация о доступе в интернет по сеансу ");
        if (faultAfter >= 0) {
            // The fault outlasts several tries of every seance over a minute: none is given up for it.
            for (int call = 0; call < 12; ++call) {
                // Twelve turns of 10 s each span two minutes of the steady clock.
                SteadyClock::Advance(10000);
                kept.WriteKeptTraffic();
            }
            QCOMPARE(Stored(), stored);
            QCOMPARE(MainLogEntries().filter(unwritten).size(), 0);
            // The fault's refusal is the second one added; the drop statement differs between the
            // engines because PostgreSQL names the table of the trigger.
            QVERIFY(m_db->Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_2 ON Seances")
                                                         : QStringLiteral("DROP TRIGGER qm_refusal_2")));
            for (int call = 0; call < 1000 && Stored() < good; ++call) {
                kept.WriteKeptTraffic();
            }
            QCOMPARE(Stored(), good);
        }
        // Others go in around the refused seances, all at one moment of the steady clock: none is
        // given up within one turn, and the fault's refusals count against none.
        for (int call = 0; call < 3; ++call) {
            QString err;
            // The extra seance's upload of 1 keeps it out of Stored().
            QVERIFY2(kept.SaveSeanceTraffic(other, Currency(call + 1), Currency(1), err), qPrintable(err));
            kept.WriteKeptTraffic();
        }
        QCOMPARE(MainLogEntries().filter(unwritten).size(), 0);
        // The database takes other writes between the refused seances' tries until they are given up.
        for (int round = 0; round < 10 && MainLogEntries().filter(unwritten).size() < refused.size(); ++round) {
            // Each round adds 10 s and one accepted write, so the refused seances see others go in
            // between their own tries; ten rounds bound the wait.
            SteadyClock::Advance(10000);
            QString err;
            QVERIFY2(kept.SaveSeanceTraffic(other, Currency(round + 10), Currency(1), err), qPrintable(err));
            kept.WriteKeptTraffic();
        }
        const QStringList dropped = MainLogEntries().filter(unwritten);
        QCOMPARE(dropped.size(), refused.size());
        for (const int index : std::as_const(refused)) {
            const QString line = unwritten
                                 + QStringLiteral("%1: загружено %2 байт, отправлено %3 байт (")
                                       .arg(seances[index])
                                       .arg(1000 * (index + 1))
                                       .arg(10 + index);
            QCOMPARE(dropped.filter(line).size(), 1);
            // The dropped line must give the refusal as its reason.
            QVERIFY2(dropped.filter(line).first().contains(QStringLiteral("refused")), qPrintable(dropped.join(u'\n')));
        }
        // Releasing what is still kept must not log the given-up seances again.
        kept.ReleaseKeptTraffic();
        QCOMPARE(MainLogEntries().filter(unwritten).size(), refused.size());
        for (int index = 0; index < seances.size(); ++index) {
            const auto record = m_db->Record(QStringLiteral("Seances"), seances[index]);
            const bool written = !refused.contains(index);
            // Refused seances keep zero counters; every other one holds exactly the figures it was
            // saved with.
            QCOMPARE(MoneyValue(*record, QStringLiteral("Downloaded")),
                     written ? Currency(1000 * (index + 1)) : Currency());
            QCOMPARE(MoneyValue(*record, QStringLiteral("Uploaded")), written ? Currency(10 + index) : Currency());
        }
    }

    void missingDesktopIsReported()
    {
        const qint32 computer = AddComputer(5);
        const qint32 seance = m_db->AddSeance(computer, internetDesktop, rate, Now.addSecs(-60), Now.addSecs(600));
        // A desktop removed behind the library's back.
        QString description;
        // The update goes straight through the connection, so the seance points at desktop code
        // 999, for which no row was added.
        QVERIFY2(Rollstrake::Connection::Current()->Execute(
                     QStringLiteral("UPDATE Seances SET Desktop = 999 WHERE Code = %1").arg(seance),
                     description),
                 qPrintable(description));
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(5);
        tile.RefreshData();
        // One message is shown, and internet access stays off for the tile.
        QCOMPARE(feedback.Shown.size(), 1);
        QVERIFY(feedback.Shown[0].endsWith(QStringLiteral("рабочий стол не найден!")));
        QVERIFY(!tile.IsInternetAllowed());
    }

    void nightReserveAndShortcut()
    {
        const qint32 computer = AddComputer(6);
        // A fully paid reserve for today on the internet desktop.
        m_db->AddReserve(computer, internetDesktop, rate, DateValue::Make(2026, 3, 2), true);
        const qint32 shortcut = m_db->Add(QStringLiteral("Shortcuts"),
                                          {{QStringLiteral("Caption"), QStringLiteral("Блокнот")},
                                           {QStringLiteral("Desktop"), internetDesktop},
                                           {QStringLiteral("Path"), QStringLiteral("notepad.exe")}});
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(6);
        tile.RefreshData();
        // The tooltip and the nickname come from the reserve read by the refresh.
        QCOMPARE(tile.NightToolTip(), QStringLiteral("Сегодняшняя полностью оплачена"));
        QCOMPARE(tile.ReserveNickname(), QStringLiteral("Гость"));
        // The started shortcut is shown by its caption, found from its code.
        tile.ShortcutStarted(shortcut);
        QCOMPARE(tile.StartedShortcut(), QStringLiteral("Блокнот"));
    }

    void nightStateWithTheSeanceRead_data()
    {
        // Codes the case body turns into rows: a seance on the day or the night rate, and a
        // reserve that is fully paid, prepaid or tied to an earlier ended seance.
        QTest::addColumn<int>("seance");  // 0 none, 1 day rate, 2 night rate
        QTest::addColumn<int>("reserve"); // 0 none, 1 fully paid, 2 prepaid, 3 used
        QTest::addColumn<int>("state");
        QTest::newRow("free") << 0 << 0 << int(nsFree);
        QTest::newRow("fully paid reserve") << 0 << 1 << int(nsReservedFull);
        QTest::newRow("prepaid reserve") << 0 << 2 << int(nsReservedPrepay);
        QTest::newRow("used reserve") << 0 << 3 << int(nsReserveUsed);
        QTest::newRow("night seance") << 2 << 0 << int(nsNightSeance);
        QTest::newRow("night seance over a reserve") << 2 << 1 << int(nsNightSeance);
        // A day seance does not hide a prepaid reserve, whereas a night seance takes the place of
        // any reserve.
        QTest::newRow("day seance and a reserve") << 1 << 2 << int(nsReservedPrepay);
    }

    // The tile passes the seance it has read; the state is the one a fresh lookup gives.
    void nightStateWithTheSeanceRead()
    {
        QFETCH(int, seance);
        QFETCH(int, reserve);
        QFETCH(int, state);
        const qint32 computer = AddComputer(8);
        const qint32 night = m_db->AddRate(QStringLiteral("Ночь"), 1, 30);
        qint32 code = 0;
        if (seance > 0) {
            code = m_db->AddSeance(computer,
                                   internetDesktop,
                                   seance == 2 ? night : rate,
                                   Now.addSecs(-60),
                                   Now.addSecs(600));
        }
        if (reserve > 0) {
            const qint32 used =
                reserve == 3 ? m_db->AddSeance(computer, internetDesktop, night, Now.addSecs(-7200), Now.addSecs(-3600))
                             : 0;
            m_db->AddReserve(computer, internetDesktop, night, DateValue::Make(2026, 3, 2), reserve == 1, used);
        }
        // The running seance is read once and passed on, as the tile does.
        const auto running = data.SeanceAt(8, Now, m_err);
        QCOMPARE(running ? running->Code : 0, code);
        const SeanceData::NightInfo known = data.NightStateWith(8, Now, running);
        QCOMPARE(known.State, state);
        // The state built from the passed seance must match a fresh lookup of the same computer
        // and moment.
        QCOMPARE(data.NightState(8, Now).State, state);
        // Only the fully paid and the prepaid states report a reserve, and only then is its
        // nickname given.
        QCOMPARE(known.HasReserve, state == nsReservedFull || state == nsReservedPrepay);
        QCOMPARE(known.Nickname, known.HasReserve ? QStringLiteral("Гость") : QString());
    }

    void seanceLookups()
    {
        const qint32 computer = AddComputer(7);
        const qint32 night = m_db->AddRate(QStringLiteral("Ночь"), 1, 30);
        const qint32 seance = m_db->AddSeance(computer, internetDesktop, night, Now.addSecs(-60), Now.addSecs(600));
        const auto found = data.SeanceAt(7, Now, m_err);
        QVERIFY(found);
        QCOMPARE(found->Code, seance);
        // A seance on the rate added as night reads as a night one, with the end it was stored
        // with.
        QVERIFY(found->IsNight);
        QCOMPARE(found->EndDate, Now.addSecs(600));
        // A code past the added seance finds nothing.
        QVERIFY(!data.FindSeance(seance + 100, m_err));
        QCOMPARE(data.ComputerNums(), QList<qint32>{7});
        // Computer 7 is the only one added in this case, and its IP is read as 127.0.0.7.
        QCOMPARE(data.ComputerIP(7), QStringLiteral("127.0.0.7"));
    }
};

// Builds the application object the panel and tiles need and runs every private slot above, with
// init and cleanup around each case.
QTEST_MAIN(TestDbSeanceData)
#include "tst_dbseancedata.moc"
