/*
 * Drives ComputerTile through Qt Test against a MemorySeanceData store and a RecordingFeedback,
 * with the time pinned by Clock::SetNow. FakeClient connects to the tile's BeginSeance,
 * QueryUserState, Reboot and SendServerSettings signals. It writes canned answers into their
 * reference arguments and records each call as short text such as "Begin(5,1)", so a case can
 * compare the exact order of events. Each case rebuilds the store with Prepare, builds a tile,
 * sets its state and computer number, and calls RefreshData. It then checks events, state, mark,
 * traffic counters, alarm, display colours and what reached the feedback.
 */
#include "clock.h"
#include "datevalue.h"
#include "memoryseancedata.h"
#include "seances/computertile.h"

#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace
{
// Fixed moment every case starts from; seances are placed relative to it, so Now.addSecs(-3600) is
// 14:00 and Now.addSecs(3600) is 16:00.
const QDateTime Now = DateValue::Make(2026, 3, 2, 15, 0, 0);

// FakeClient's canned reply to BeginSeance; Q_DECLARE_METATYPE below lets it be a column of the
// data-driven table.
enum class Answer
{
    Accept,
    Refuse,
    // Silent refuses and also switches the tile offline from inside the handler, as a client that
    // never answers would.
    Silent,
};

// The main window's side of the four events: answers as told and notes every event.
class FakeClient
{
public:
    // The tile is the context object of every connection, so they are dropped with it; in the
    // test's single thread the handlers run inside the tile's emit, and the tile reads their
    // answers from the reference arguments on return.
    FakeClient(ComputerTile &tile)
        : m_tile(tile)
    {
        QObject::connect(&tile,
                         &ComputerTile::BeginSeance,
                         &tile,
                         [this](SeanceData::Seance &seance, bool &withDesktop, bool &result) {
                             // Seance code and withDesktop as 1 or 0, e.g. Begin(5,1) for seance 5
                             // sent with its desktop.
                             Events << QStringLiteral("Begin(%1,%2)").arg(seance.Code).arg(withDesktop ? 1 : 0);
                             // Only Accept reports success; Refuse and Silent both leave result
                             // false.
                             result = BeginAnswer == Answer::Accept;
                             if (BeginAnswer == Answer::Silent) {
                                 // Changes the tile's state from within its own signal, so the
                                 // rows show what RefreshData does when the state changes under
                                 // it.
                                 m_tile.SetState(ComputerTile::netStateOffline);
                             }
                         });
        QObject::connect(&tile, &ComputerTile::QueryUserState, &tile, [this](QString &ip, qint32 &state) {
            Events << QStringLiteral("Query(%1)").arg(ip);
            // The client state reported back is whatever the case put in QueryAnswer, 0 unless
            // set.
            state = QueryAnswer;
        });
        QObject::connect(&tile, &ComputerTile::Reboot, &tile, [this](QString &ip, bool &shutdown) {
            // The rows always expect shutdown 0, that is a reboot and not a shutdown.
            Events << QStringLiteral("Reboot(%1,%2)").arg(ip).arg(shutdown ? 1 : 0);
        });
        QObject::connect(&tile, &ComputerTile::SendServerSettings, &tile, [this](QString &ip) {
            Events << QStringLiteral("Settings(%1)").arg(ip);
        });
    }

    // In the order the tile raised them; cases join them with spaces and compare against one
    // string.
    QStringList Events;
    Answer BeginAnswer = Answer::Accept;
    qint32 QueryAnswer = 0;

private:
    ComputerTile &m_tile;
};
} // namespace

// Needed so QTest::addColumn<Answer> and QFETCH can carry the enum through QVariant.
Q_DECLARE_METATYPE(Answer)

class TestComputerTile : public QObject
{
    Q_OBJECT

private:
    // Shared by every case and overwritten with fresh objects by Prepare.
    MemorySeanceData data;
    RecordingFeedback feedback;

    // Computer 1 (127.0.0.1) with seance 5 from 14:00 to 16:00 when asked for.
    void Prepare(bool serverSeance)
    {
        // Fresh objects also clear read and save errors and counters such as SeanceReads and Saves
        // left by the previous case.
        data = MemorySeanceData();
        feedback = RecordingFeedback();
        data.AddComputer(1);
        data.AddComputer(2);
        // Keyed by desktop: desktop 1 allows internet, desktop 2 does not, and a desktop absent
        // here, such as 99 below, gives the not-found error.
        data.DesktopInternet.insert(1, true);
        data.DesktopInternet.insert(2, false);
        // Minutes before the end at which the alarm starts; alarmStartsAtAlarmTimeAndBeepsOnce
        // expects it on with exactly 2 minutes left.
        data.Config.insert(QStringLiteral("SeanceAlarmTime"), QStringLiteral("2"));
        if (serverSeance) {
            data.AddSeance(5, 1, Now.addSecs(-3600), Now.addSecs(3600));
        }
    }

private slots:

    // Every case starts at the same moment; cleanup() returns the clock even when a case fails.
    void init()
    {
        Clock::SetNow(Now);
    }

    void cleanup()
    {
        Clock::SetNow(QDateTime());
    }

    // Each row gives the client's state before, whether the store holds seance 5 for computer 1,
    // the pending mark, the Begin and Query answers, the expected event text, and the expected
    // state and mark afterwards.
    void refreshDecision_data()
    {
        QTest::addColumn<qint32>("client");
        QTest::addColumn<bool>("serverSeance");
        QTest::addColumn<qint32>("mark");
        QTest::addColumn<Answer>("begin");
        QTest::addColumn<qint32>("query");
        QTest::addColumn<QString>("events");
        QTest::addColumn<qint32>("state");
        QTest::addColumn<qint32>("markAfter");

        const auto A = Answer::Accept;
        const auto R = Answer::Refuse;
        const auto S = Answer::Silent;
        // Rows whose outcome does not hang on the mark are repeated for marks 0, 1 and 2; in the
        // "still runs" and offline rows the mark comes out unchanged.
        for (qint32 mark : {0, 1, 2}) {
            // An offline client gets no event and keeps both its state and its mark.
            QTest::addRow("off line mark %d", mark) << -3 << true << mark << A << 0 << "" << -3 << mark;
            // Idle client and a server seance: seance 5 is offered with its desktop, and on
            // acceptance the state becomes 5 and the mark is cleared.
            QTest::addRow("idle, accepted mark %d", mark) << 0 << true << mark << A << 0 << "Begin(5,1)" << 5 << 0;
            // Refused: the client stays idle and the mark stays pending for a later attempt.
            QTest::addRow("idle, refused mark %d", mark) << 0 << true << mark << R << 0 << "Begin(5,1)" << 0 << mark;
            // No answer: the handler's switch to offline stands and the mark is kept.
            QTest::addRow("idle, no answer mark %d", mark) << 0 << true << mark << S << 0 << "Begin(5,1)" << -3 << mark;
            // Idle with nothing on the server: seance 6 starts one second ahead of the clock, so
            // it is not offered.
            QTest::addRow("idle, no seance mark %d", mark) << 0 << false << mark << A << 0 << "" << 0 << mark;
            // The client reports seance 4, which the store does not run for it; the query still
            // says 4, so it is rebooted and the state stays 4 until the client answers otherwise.
            QTest::addRow("another, still runs mark %d", mark)
                << 4 << true << mark << A << 4 << "Query(127.0.0.1) Reboot(127.0.0.1,0)" << 4 << mark;
            QTest::addRow("ended, still runs mark %d", mark)
                << 4 << false << mark << A << 4 << "Query(127.0.0.1) Reboot(127.0.0.1,0)" << 4 << mark;
            // The query now says idle: no reboot, the answer is adopted and the mark cleared, and
            // seance 5 waits for the next refresh as idleAnswerStartsServerSeanceAtNextRefresh
            // shows.
            QTest::addRow("another, now idle mark %d", mark)
                << 4 << true << mark << A << 0 << "Query(127.0.0.1)" << 0 << 0;
            // A reported -1 is adopted as it is, with no reboot, and clears the mark like the idle
            // answer.
            QTest::addRow("another, stray -1 mark %d", mark)
                << 4 << true << mark << A << -1 << "Query(127.0.0.1)" << -1 << 0;
            // An offline answer is adopted but, as for any offline state, the mark is kept.
            QTest::addRow("another, gone off line mark %d", mark)
                << 4 << true << mark << A << -3 << "Query(127.0.0.1)" << -3 << mark;
        }
        // The client already runs seance 5: with no mark there is nothing to send.
        QTest::newRow("same seance, mark 0") << 5 << true << 0 << A << 0 << "" << 5 << 0;
        // A mark resends the running seance: mark 1 sends it without its desktop (Begin(5,0)),
        // mark 2 with it, and acceptance clears the mark.
        QTest::newRow("same seance, mark 1") << 5 << true << 1 << A << 0 << "Begin(5,0)" << 5 << 0;
        QTest::newRow("same seance, mark 2") << 5 << true << 2 << A << 0 << "Begin(5,1)" << 5 << 0;
        // A refusal leaves the state at 5 but keeps the mark for the next refresh.
        QTest::newRow("same seance, mark 1 refused") << 5 << true << 1 << R << 0 << "Begin(5,0)" << 5 << 1;
        QTest::newRow("same seance, mark 2 refused") << 5 << true << 2 << R << 0 << "Begin(5,1)" << 5 << 2;
        // No answer: the state goes offline and mark 1 stays pending.
        QTest::newRow("same seance, mark 1 no answer") << 5 << true << 1 << S << 0 << "Begin(5,0)" << -3 << 1;
        // The client's own seance lies ahead: the clock went back further than could be seen.
        QTest::newRow("own seance ahead of the clock") << 6 << false << 0 << A << 6 << "Query(127.0.0.1)" << 6 << 0;
    }

    // State and mark are set before FakeClient connects and before the computer number, so only
    // the events of the final RefreshData are compared.
    void refreshDecision()
    {
        QFETCH(qint32, client);
        QFETCH(bool, serverSeance);
        QFETCH(qint32, mark);
        QFETCH(Answer, begin);
        QFETCH(qint32, query);
        QFETCH(QString, events);
        QFETCH(qint32, state);
        QFETCH(qint32, markAfter);

        Prepare(serverSeance);
        // Seance 6 of computer 1 begins a moment ahead of the clock.
        data.AddSeance(6, 1, Now.addSecs(1), Now.addSecs(600));
        ComputerTile tile(data, feedback);
        tile.SetState(client);
        tile.SetComputerNum(1);
        tile.SeanceChanged(mark);
        FakeClient fake(tile);
        fake.BeginAnswer = begin;
        fake.QueryAnswer = query;

        tile.RefreshData();
        // Joined with spaces, so an empty list equals the empty text of rows with no event.
        QCOMPARE(fake.Events.join(u' '), events);
        QCOMPARE(tile.State(), state);
        QCOMPARE(tile.Mark(), markAfter);
        // None of these reboots is for a seance the clock ended before the start.
        QCOMPARE(feedback.Informed, QStringList());
    }

    // A client still running a seance that the clock ended before the program started is rebooted
    // as before, and the main log says so once; a seance that ended while the program ran is not said
    // (nor is one the server does not hold: refreshDecision).
    void seanceEndedByTheClockIsSaid_data()
    {
        // client is the seance the client reports, later the seconds the clock moves after the
        // tile is built, and said the one expected line of feedback.Informed, empty for none.
        QTest::addColumn<qint32>("client");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QString>("said");
        // Seance 3 ended at 14:59, before the tile was built at 15:00; the expected line quotes
        // that end time.
        QTest::newRow("ended before the start")
            << 3 << 0LL
            << "Компьютер №1 перезагружен: его сеанс 3 оплачен до 02/03/2026 14:59:00, по часам при запуске он "
               "закончился";
        // Seance 7 ends at 15:01, so moving the clock 120 s to 15:02 after the tile exists makes
        // it end while running: a reboot without any line.
        QTest::newRow("ended while the program ran") << 7 << 120LL << "";
    }

    void seanceEndedByTheClockIsSaid()
    {
        QFETCH(qint32, client);
        QFETCH(qint64, later);
        QFETCH(QString, said);
        Prepare(false);
        data.AddSeance(3, 1, Now.addSecs(-3600), Now.addSecs(-60));
        data.AddSeance(7, 1, Now.addSecs(-3600), Now.addSecs(60));
        ComputerTile tile(data, feedback);
        tile.SetState(client);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        fake.QueryAnswer = client;
        // Moved only after construction, so the tile was built at 15:00 and can tell a seance that
        // had already ended from one ending since.
        Clock::SetNow(Now.addSecs(later));
        // Two refreshes: the reboot repeats each time, but the line must be written only once.
        tile.RefreshData();
        tile.RefreshData();
        QCOMPARE(fake.Events.count(QStringLiteral("Reboot(127.0.0.1,0)")), 2);
        QCOMPARE(feedback.Informed, said.isEmpty() ? QStringList() : QStringList{said});
    }

    // Acceptance sets the state to 5, so the second refresh finds nothing to send and exactly one
    // Begin is recorded.
    void acceptedSeanceIsNotSentAgain()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        tile.RefreshData();
        tile.RefreshData();
        QCOMPARE(fake.Events, QStringList{QStringLiteral("Begin(5,1)")});
    }

    // The first refresh only queries and adopts the idle answer; the second offers seance 5, and
    // acceptance sets state 5.
    void idleAnswerStartsServerSeanceAtNextRefresh()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(4);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        fake.QueryAnswer = 0;
        tile.RefreshData();
        tile.RefreshData();
        QCOMPARE(fake.Events.join(u' '), QStringLiteral("Query(127.0.0.1) Begin(5,1)"));
        QCOMPARE(tile.State(), 5);
    }

    // Once the computer number is set, SetState runs a refresh: the first SetState(0) offers
    // seance 5, refused so mark 1 stays; repeating the same state sends nothing; a different
    // state, 7, clears the mark.
    void stateSetterRefreshesAndClearsMark()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        FakeClient fake(tile);
        fake.BeginAnswer = Answer::Refuse;
        tile.SetComputerNum(1);
        tile.SeanceChanged(1);
        tile.SetState(0);
        QCOMPARE(fake.Events, QStringList{QStringLiteral("Begin(5,1)")});
        QCOMPARE(tile.Mark(), 1);
        tile.SetState(0);
        QCOMPARE(fake.Events.size(), 1);
        tile.SetState(7);
        QCOMPARE(tile.Mark(), 0);
    }

    // Going offline sends nothing and keeps mark 2; returning to 5 refreshes, resends seance 5
    // with its desktop for mark 2 and clears the mark.
    void offlineChangesKeepPendingMark()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        tile.SeanceChanged(2);
        tile.SetState(ComputerTile::netStateOffline);
        QCOMPARE(tile.Mark(), 2);
        QVERIFY(fake.Events.isEmpty());
        tile.SetState(5);
        QCOMPARE(fake.Events, QStringList{QStringLiteral("Begin(5,1)")});
        QCOMPARE(tile.Mark(), 0);
    }

    // SeanceChanged keeps the largest mark seen: after 2, a 1 or a 0 leaves it at 2.
    void largerMarkWins()
    {
        Prepare(false);
        ComputerTile tile(data, feedback);
        tile.SeanceChanged(2);
        tile.SeanceChanged(1);
        QCOMPARE(tile.Mark(), 2);
        tile.SeanceChanged(0);
        QCOMPARE(tile.Mark(), 2);
    }

    void initAsksClientState()
    {
        Prepare(false);
        ComputerTile tile(data, feedback);
        tile.SetComputerNum(2);
        FakeClient fake(tile);
        fake.QueryAnswer = 0;
        tile.Init();
        QCOMPARE(fake.Events, QStringList{QStringLiteral("Query(127.0.0.2)")});
        QCOMPARE(tile.State(), 0);
        tile.RequestServerSettings();
        QCOMPARE(fake.Events.last(), QStringLiteral("Settings(127.0.0.2)"));
    }

    // Computer 9 is not in the store: the refresh raises no event and never reads seances, so
    // SeanceReads stays 0.
    void unknownComputerDoesNothing()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(9);
        FakeClient fake(tile);
        tile.RefreshData();
        QVERIFY(fake.Events.isEmpty());
        QCOMPARE(data.SeanceReads, 0);
    }

    // A BeginSeance handler spins a nested event loop in which the tile is deleted; the case
    // passes only if RefreshData then returns without crashing, after one Begin, with the QPointer
    // null.
    void tileDeletedWhileWaitingInAnEvent()
    {
        Prepare(true);
        QPointer<ComputerTile> tile = new ComputerTile(data, feedback);
        tile->SetState(0);
        tile->SetComputerNum(1);
        int begins = 0;
        connect(tile, &ComputerTile::BeginSeance, this, [&](SeanceData::Seance &, bool &, bool &result) {
            ++begins;
            // The handler waits for the network; meanwhile the panel drops the tile.
            QEventLoop wait;
            // Posted with the tile as context, the deletion runs while the nested loop waits,
            // before RefreshData resumes.
            QTimer::singleShot(0, tile, [&] { tile->deleteLater(); });
            QTimer::singleShot(20, &wait, &QEventLoop::quit);
            wait.exec();
            result = true;
        });
        tile->RefreshData();
        QCOMPARE(begins, 1);
        QVERIFY(tile.isNull());
    }

    // Both refreshes must offer seance 5: after the refused path returns, a second refresh still
    // acts, giving two recorded Begins.
    void refreshFlagClearedAfterEveryWayOut()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        fake.BeginAnswer = Answer::Refuse;
        tile.RefreshData();
        tile.RefreshData();
        QCOMPARE(fake.Events.size(), 2);
    }

    // Seance 5 runs 14:30 to 16:00, 1.5 hours; with HourDownloadLimit 1000 the expected limit
    // 1536000 equals 1000 × 1024 × 1.5. No upload limit is configured, so it is empty. 1535999
    // bytes still pass, and one more reaches the limit: false, exhausted and no internet.
    void trafficCountsAndLimits()
    {
        Prepare(false);
        data.AddSeance(5, 1, Now.addSecs(-1800), Now.addSecs(3600)); // 90 minutes
        data.Config.insert(QStringLiteral("HourDownloadLimit"), QStringLiteral("1000"));
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        QCOMPARE(tile.Traffic().DownloadLimit(), Currency(1536000));
        QCOMPARE(tile.Traffic().UploadLimit(), Currency());
        QVERIFY(tile.IsInternetAllowed());
        QVERIFY(tile.IncreaseCurSeanceTraffic(1535999, 10));
        QVERIFY(!tile.IncreaseCurSeanceTraffic(1, 10));
        QVERIFY(tile.Traffic().DownloadExhausted());
        QVERIFY(!tile.IsInternetAllowed());
    }

    // Going offline turns internet off; IncreaseCurSeanceTraffic then returns false yet still adds
    // the 10 bytes to Downloaded.
    void offlineClientHasNoInternet()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        QVERIFY(tile.IsInternetAllowed());
        tile.SetState(ComputerTile::netStateOffline);
        QVERIFY(!tile.IsInternetAllowed());
        QVERIFY(tile.IncreaseCurSeanceTraffic(10, 10) == false);
        QCOMPARE(tile.Traffic().Downloaded(), Currency(10));
    }

    // Seance 5 here is on desktop 2, which has no internet: traffic is neither allowed nor
    // counted.
    void desktopWithoutInternetNeverCounts()
    {
        Prepare(false);
        data.AddSeance(5, 1, Now.addSecs(-60), Now.addSecs(3600), 2);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        QVERIFY(!tile.IncreaseCurSeanceTraffic(10, 10));
        QCOMPARE(tile.Traffic().Downloaded(), Currency());
    }

    // At 17:00 seance 5 has ended: the counters gathered during it are written to the store, and
    // the tile's counter then tracks no seance, code 0.
    void endedSeanceCountersAreSaved()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        tile.IncreaseCurSeanceTraffic(300, 40);
        Clock::SetNow(Now.addSecs(7200));
        tile.RefreshData();
        QCOMPARE(data.Seances[5].Downloaded, Currency(300));
        QCOMPARE(data.Seances[5].Uploaded, Currency(40));
        QCOMPARE(tile.Traffic().SeanceCode(), 0);
        QVERIFY(!tile.Traffic().Counts());
    }

    // A seance that cannot be read is not a seance that has gone: the client keeps it and its counts.
    void unreadableServerSeanceChangesNothing()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        tile.IncreaseCurSeanceTraffic(300, 40);
        FakeClient fake(tile);
        // The read error applies only to the second refresh: no event, no state change, no save,
        // and the error text goes to the log.
        data.ReadError = QStringLiteral("нет связи с базой");
        tile.RefreshData();
        QCOMPARE(fake.Events, QStringList());
        QCOMPARE(tile.State(), 5);
        QCOMPARE(tile.Traffic().SeanceCode(), 5);
        QCOMPARE(tile.Traffic().Downloaded(), Currency(300));
        QCOMPARE(data.Saves, 0);
        QVERIFY(feedback.Logged.join(u'\n').contains(QStringLiteral("нет связи с базой")));
    }

    // At 16:01:40 seance 5 has ended and seance 6, from 16:00:01, is current; its desktop 99 is
    // unknown, so its counters start empty with internet off and one error shown.
    void unreadableSeanceStartsFromNothing()
    {
        Prepare(true);
        data.AddSeance(6, 1, Now.addSecs(3601), Now.addSecs(7200), 99); // its desktop is gone
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        tile.IncreaseCurSeanceTraffic(300, 40);
        Clock::SetNow(Now.addSecs(3700));
        tile.RefreshData();
        QCOMPARE(tile.Traffic().SeanceCode(), 6);
        QCOMPARE(tile.Traffic().Downloaded(), Currency());
        QVERIFY(!tile.Traffic().Internet());
        QVERIFY(!tile.IsInternetAllowed());
        QCOMPARE(feedback.Shown,
                 QStringList{QStringLiteral(
                     "При  загрузке данных о доступе в интернет по сеансу произошла ошибка: рабочий стол не найден!")});
    }

    // Each SeanceChanged forces a reload that fails on desktop 99: every failure is logged, three
    // times, but shown only once for the seance.
    void repeatedErrorShownOncePerSeance()
    {
        Prepare(false);
        data.AddSeance(5, 1, Now.addSecs(-60), Now.addSecs(3600), 99);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        for (int i = 0; i < 3; ++i) {
            tile.SeanceChanged(2);
            tile.RefreshData();
        }
        QCOMPARE(feedback.Logged.size(), 3);
        QCOMPARE(feedback.Shown.size(), 1);
    }

    // The mark makes the next refresh save the counters, and the store's save error is shown with
    // its text.
    void failedSaveIsReported()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        data.SaveError = QStringLiteral("диск полон");
        tile.SeanceChanged(2);
        tile.RefreshData();
        QCOMPARE(feedback.Shown,
                 QStringList{QStringLiteral(
                     "При сохранении информации о доступе в интернет по сеансу произошла ошибка: диск полон")});
    }

    // Each tile's TakingOverSeance makes the other release the seance. Moving seance 5 to computer
    // 2 lets target carry source's 1000 bytes while source stops counting. After 500 more and a
    // forced save the store holds 1500.
    void movedSeanceKeepsItsTraffic()
    {
        Prepare(true);
        ComputerTile source(data, feedback);
        ComputerTile target(data, feedback);
        connect(&target, &ComputerTile::TakingOverSeance, &source, &ComputerTile::ReleaseSeance);
        connect(&source, &ComputerTile::TakingOverSeance, &target, &ComputerTile::ReleaseSeance);
        source.SetState(5);
        source.SetComputerNum(1);
        target.SetComputerNum(2);
        source.RefreshData();
        QVERIFY(source.IncreaseCurSeanceTraffic(1000, 100));

        data.SeanceComputer[5] = 2; // the seance moves to computer 2
        target.RefreshData();
        QCOMPARE(target.Traffic().Downloaded(), Currency(1000));
        QVERIFY(!source.IncreaseCurSeanceTraffic(5, 5));
        target.SetState(5);
        QVERIFY(target.IncreaseCurSeanceTraffic(500, 0));
        target.SeanceChanged(2);
        target.RefreshData();
        source.RefreshData();
        QCOMPARE(data.Seances[5].Downloaded, Currency(1500));
    }

    // Leaving the block destroys the tile, which must write its 77 downloaded bytes to the store.
    void destroyedTileSavesItsCounters()
    {
        Prepare(true);
        {
            ComputerTile tile(data, feedback);
            tile.SetState(5);
            tile.SetComputerNum(1);
            tile.RefreshData();
            tile.IncreaseCurSeanceTraffic(77, 7);
        }
        QCOMPARE(data.Seances[5].Downloaded, Currency(77));
    }

    // Seance 5 ends at 15:03: at 15:00 the alarm is off, and at 15:01 it comes on with 5 beeps and
    // one forward. A further refresh adds no beep, and a tick shows cyan. Prolonging the seance
    // turns the alarm off without beeping.
    void alarmStartsAtAlarmTimeAndBeepsOnce()
    {
        Prepare(false);
        data.AddSeance(5, 1, Now.addSecs(-3600), Now.addSecs(180));
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        QVERIFY(!tile.AlarmOn());
        Clock::SetNow(Now.addSecs(60)); // exactly 2 minutes left
        tile.RefreshData();
        QVERIFY(tile.AlarmOn());
        QCOMPARE(feedback.Beeps, 5);
        QCOMPARE(feedback.Forwards, 1);
        tile.RefreshData();
        QCOMPARE(feedback.Beeps, 5);
        tile.AlarmTick();
        QCOMPARE(tile.ScreenColour(), QColor(0x00, 0xFF, 0xFF));

        data.Seances[5].EndDate = Now.addSecs(3600); // prolonged
        tile.RefreshData();
        QVERIFY(!tile.AlarmOn());
        QCOMPARE(feedback.Beeps, 5);
    }

    // One minute left lies inside the 2-minute window, so the alarm is on; going offline stops it
    // and paints the screen black.
    void offlineClientStopsAlarmAndShowsBlack()
    {
        Prepare(false);
        data.AddSeance(5, 1, Now.addSecs(-3600), Now.addSecs(60));
        ComputerTile tile(data, feedback);
        tile.SetState(5);
        tile.SetComputerNum(1);
        tile.RefreshData();
        QVERIFY(tile.AlarmOn());
        tile.SetState(ComputerTile::netStateOffline);
        QVERIFY(!tile.AlarmOn());
        QCOMPARE(tile.ScreenColour(), QColor(0, 0, 0));
    }

    // The Begin is refused and the client stays idle, yet the display follows the server seance:
    // 60 minutes left to 16:00, a pink screen, a yellow night mark, and the reservation's tooltip
    // and nickname.
    void displayFollowsServerSeance()
    {
        Prepare(true);
        data.Nights.insert(1, {2, true, QStringLiteral("Лис")});
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        fake.BeginAnswer = Answer::Refuse;
        tile.RefreshData();
        QCOMPARE(tile.RemainingMinutes(), std::optional<qint64>(60));
        QCOMPARE(tile.ScreenColour(), QColor(0xFF, 0xC0, 0xC0));
        QCOMPARE(tile.NightColour(), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(tile.NightToolTip(), QStringLiteral("Сегодняшняя ночь зарезервирована"));
        QCOMPARE(tile.ReserveNickname(), QStringLiteral("Лис"));
    }

    // The client runs seance 4, which ended at 14:59: no remaining minutes and a cyan screen.
    void clientWithoutServerSeanceShowsCyan()
    {
        Prepare(false);
        data.AddSeance(4, 1, Now.addSecs(-7200), Now.addSecs(-60)); // ended a minute ago
        ComputerTile tile(data, feedback);
        tile.SetState(4);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        fake.QueryAnswer = 4;
        tile.RefreshData();
        QCOMPARE(tile.RemainingMinutes(), std::nullopt);
        QCOMPARE(tile.ScreenColour(), QColor(0x00, 0xFF, 0xFF));
        QVERIFY(tile.AlarmOn()); // blinks until the client is rebooted
    }

    // One refresh changes several things, yet listeners get one Changed signal.
    void oneChangeNoticePerRefresh()
    {
        Prepare(true);
        ComputerTile tile(data, feedback);
        tile.SetState(0);
        tile.SetComputerNum(1);
        FakeClient fake(tile);
        QSignalSpy changes(&tile, &ComputerTile::Changed);
        tile.RefreshData(); // loads the traffic, sends the seance, changes the state, redraws twice
        QCOMPARE(fake.Events.size(), 1);
        QCOMPARE(changes.count(), 1);
    }

    // Code 3 resolves to its stored name; unknown code 8 clears the name and logs the error; a
    // state change also clears a started shortcut.
    void startedShortcut()
    {
        Prepare(false);
        data.Shortcuts.insert(3, QStringLiteral("Блокнот"));
        ComputerTile tile(data, feedback);
        tile.ShortcutStarted(3);
        QCOMPARE(tile.StartedShortcut(), QStringLiteral("Блокнот"));
        tile.ShortcutStarted(8);
        QCOMPARE(tile.StartedShortcut(), QString());
        QCOMPARE(feedback.Logged,
                 QStringList{QStringLiteral("ComputerControl.ShortcutStarted: Не найден ярлык с кодом 8!")});
        tile.ShortcutStarted(3);
        tile.SetState(0);
        QCOMPARE(tile.StartedShortcut(), QString());
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT test class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestComputerTile)
#include "tst_computertile.moc"
