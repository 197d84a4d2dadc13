#include "clock.h"
#include "core/backgrounderror.h"
#include "core/clientprotocol.h"
#include "core/clientrequests.h"
#include "core/computerstates.h"
#include "core/mainlog.h"
#include "core/proxycontrol.h"
#include "core/settingsstore.h"
#include "core/widgets/messagebox.h"
#include "coredatabase.h"
#include "datevalue.h"
#include "filesizelimit.h"
#include "mainlogtext.h"
#include "steadyclock.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <numeric>
#include <optional>
#include <unistd.h>

// The computers view as the proxy's handlers see it: a permission and a traffic budget per computer.
class TrafficStates : public ComputerStates
{
public:
    QHash<qint32, bool> Allowed;
    QHash<qint32, qint64> Budget;
    QHash<qint32, qint64> Downloaded;
    QHash<qint32, qint64> Uploaded;
    // The seance each computer runs, and its counts as last written.
    QHash<qint32, qint32> Seance;
    QHash<qint32, SeanceCount> Written;

    qint32 UserState(qint32) override
    {
        return 0;
    }

    void SetUserState(qint32, qint32) override {}

    void ShortcutStarted(qint32, qint32) override {}

    bool IsInternetAllowed(qint32 ComputerNum) override
    {
        return Allowed.value(ComputerNum);
    }

    bool IncreaseCurSeanceTraffic(qint32 ComputerNum, qint32 Download, qint32 Upload) override
    {
        Downloaded[ComputerNum] += Download;
        Uploaded[ComputerNum] += Upload;
        return Downloaded[ComputerNum] + Uploaded[ComputerNum] <= Budget.value(ComputerNum);
    }

    std::vector<SeanceCount> UnwrittenCounts() override
    {
        std::vector<SeanceCount> counts;
        for (auto seance = Seance.cbegin(); seance != Seance.cend(); ++seance) {
            const SeanceCount count{seance.value(),
                                    Currency(Downloaded.value(seance.key())),
                                    Currency(Uploaded.value(seance.key()))};
            if (!(Written.value(seance.key()) == count)) {
                counts.push_back(count);
            }
        }
        return counts;
    }

    void CountsWritten(const std::vector<SeanceCount> &Counts) override
    {
        for (const SeanceCount &count : Counts) {
            Written[Seance.key(count.Seance)] = count;
        }
    }
};

// The internet proxy as far as its set-up goes: a port that can be refused.
class RecordingProxy : public ProxyControl
{
public:
    QStringList Calls;
    qint32 RefusedPort = -1;
    qint32 LastPort = 0;
    bool Active = false;

    void SetLog(bool) override {}

    qint32 Port() const override
    {
        return LastPort;
    }

    void SetConnectTimeout(qint32 Seconds) override
    {
        Calls.append(QStringLiteral("timeout %1").arg(Seconds));
    }

    void SetOuterProxyIP(const QString &IP) override
    {
        Calls.append(QStringLiteral("outer ") + IP);
    }

    void SetOuterProxyPort(qint32 Port) override
    {
        Calls.append(QStringLiteral("outer port %1").arg(Port));
    }

    bool Start(qint32 Port, QString &ErrString) override
    {
        Calls.append(QStringLiteral("start %1").arg(Port));
        LastPort = Port;
        if (Port == RefusedPort) {
            ErrString = QStringLiteral("порт занят");
            return false;
        }
        Active = true;
        return true;
    }

    void Shutdown() override
    {
        Calls.append(QStringLiteral("shutdown"));
        Active = false;
    }

    bool IsActive() const override
    {
        return Active;
    }

    void SetClubAddresses(const QSet<QString> &) override {}
};

class TestClientRequests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestFromAnUnknownAddress();
    void refusedComputerStillCountedAndRecorded();
    void recordsOfATurnSavedTogether();
    void trafficWaitsThroughAFault_data();
    void trafficWaitsThroughAFault();
    void trafficNeverJoinsAnotherTransaction();
    void refusedRowsHoldNoOther_data();
    void refusedRowsHoldNoOther();
    void rowsLeftAtTheEndSaidOnStandardError();
    void countsGoWithTheRows_data();
    void countsGoWithTheRows();
    void trafficLimit();
    void responseChunks();
    void proxyFollowsTheSettings();
    void proxyThatCannotStart();

private:
    qint32 TrafficCount() const;
    // Count requests of 300 bytes from computer 4, each for a page of its own.
    void RequestPages(int Count);
    // One request of 300 bytes from computer 4 for URL.
    void Request(const QString &URL);
    // Moves the steady clock on by a second: how many times it was.
    static int AfterASecond(int &Seconds);
    // Whether no row waits; if some do, the steady clock moves on by a second and every fifth second
    // a new row is requested (counted in Rows), so that the database takes others meanwhile.
    bool NoneWaitsAfterASecond(int &Rows);

    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<TrafficStates> m_states;
    std::unique_ptr<ClientProtocol> m_protocol;
    std::unique_ptr<ClientRequests> m_requests;
    qint32 m_computer = 0;
};

void TestClientRequests::init()
{
    Clock::SetNow(DateValue::Make(2026, 3, 5, 14, 0, 0));
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->StartAsProgram(err), qPrintable(err));
    m_computer = m_db->Add(QStringLiteral("Computers"),
                           {{QStringLiteral("Num"), 4}, {QStringLiteral("IP"), QStringLiteral("192.168.0.4")}});
    GetComputerCode(0, true);
    m_states = std::make_unique<TrafficStates>();
    m_protocol = std::make_unique<ClientProtocol>(nullptr, *m_states);
    m_requests = std::make_unique<ClientRequests>(*m_protocol, *m_states);
}

void TestClientRequests::cleanup()
{
    m_requests.reset();
    m_protocol.reset();
    MessageBox::TakeRecords();
    m_db.reset();
    Clock::SetNow(QDateTime());
}

qint32 TestClientRequests::TrafficCount() const
{
    return m_db->All(QStringLiteral("Traffic"))->Count();
}

void TestClientRequests::RequestPages(int Count)
{
    bool cancel = false;
    for (int i = 0; i < Count; ++i) {
        m_requests->RequestedURL(QStringLiteral("192.168.0.4"),
                                 QStringLiteral("http://example.org/%1").arg(i),
                                 300,
                                 cancel);
    }
}

void TestClientRequests::Request(const QString &URL)
{
    bool cancel = false;
    m_requests->RequestedURL(QStringLiteral("192.168.0.4"), URL, 300, cancel);
}

int TestClientRequests::AfterASecond(int &Seconds)
{
    SteadyClock::Advance(1000);
    return ++Seconds;
}

bool TestClientRequests::NoneWaitsAfterASecond(int &Rows)
{
    if (m_requests->WaitingTraffic() == 0) {
        return true;
    }
    static int seconds = 0;
    if (AfterASecond(seconds) % 5 == 0) {
        Request(QStringLiteral("http://example.org/extra/%1").arg(++Rows));
    }
    return false;
}

void TestClientRequests::requestFromAnUnknownAddress()
{
    bool cancel = false;
    m_requests->RequestedURL(QStringLiteral("10.0.0.9"), QStringLiteral("http://example.org/"), 300, cancel);
    QVERIFY(cancel);
    QCOMPARE(TrafficCount(), 0);
    QVERIFY(
        MainLogText().contains(QStringLiteral("! Попытка доступа в интернет с неизвестного компьютера: 10.0.0.9 !")));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void TestClientRequests::refusedComputerStillCountedAndRecorded()
{
    m_states->Budget[4] = 100000;
    bool cancel = false;
    m_requests->RequestedURL(QStringLiteral("192.168.0.4"), QStringLiteral("http://example.org/a"), 300, cancel);
    QVERIFY(cancel);
    QVERIFY(MainLogText().contains(
        QStringLiteral("! Попытка доступа в интернет с компьютера №4, которому в настоящий момент доступ закрыт!")));
    QCOMPARE(m_states->Uploaded.value(4), 300);
    QCOMPARE(m_states->Downloaded.value(4), 0);
    QTRY_COMPARE(TrafficCount(), 1);
    const auto traffic = m_db->All(QStringLiteral("Traffic"));
    const auto record = traffic->GetByIndex(1);
    QCOMPARE(TextValue(*record, QStringLiteral("URL")), QStringLiteral("http://example.org/a"));
    QCOMPARE(IntValue(*record, QStringLiteral("Computer")), m_computer);
    QCOMPARE(DateValueOf(*record, QStringLiteral("AccessTime")), Clock::Now());
}

// The records of a turn are written together as it ends; one the database refuses (its computer
// deleted meanwhile) takes no other with it.
void TestClientRequests::recordsOfATurnSavedTogether()
{
    m_states->Budget[4] = 100000;
    m_states->Budget[5] = 100000;
    const qint32 other = m_db->Add(QStringLiteral("Computers"),
                                   {{QStringLiteral("Num"), 5}, {QStringLiteral("IP"), QStringLiteral("192.168.0.5")}});
    RequestPages(3);
    bool cancel = false;
    m_requests->RequestedURL(QStringLiteral("192.168.0.5"), QStringLiteral("http://example.org/gone"), 300, cancel);
    QString err;
    QVERIFY2(m_db->Table(QStringLiteral("Computers"))->Remove(other, true, err), qPrintable(err));
    // The refusal's box comes once the turn is over.
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QTRY_COMPARE(TrafficCount(), 3);
    QTRY_VERIFY(!BackgroundErrorShown());
    const QString line = QStringLiteral("При логировании трафика компьютера №5 произошла ошибка: ");
    QVERIFY(MainLogText().contains(QStringLiteral("! ") + line));
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().Text.startsWith(line), qPrintable(boxes.first().Text));
    QCOMPARE(m_requests->WaitingTraffic(), 0);
}

void TestClientRequests::trafficWaitsThroughAFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("lifted");
    // As a full or read-only disk would.
    QTest::newRow("every write refused") << QStringLiteral("refusal") << true;
    QTest::newRow("another connection holds the write lock") << QStringLiteral("lock") << true;
    // No file may grow, the main log's neither: its line after the fault tells what waited.
    QTest::newRow("disk full") << QStringLiteral("full") << true;
    QTest::newRow("still refused at the end") << QStringLiteral("refusal") << false;
}

// Records the database does not take wait and are tried again: the fault is logged as it starts and
// as writes succeed again, with how many records waited, and no record is lost; at the end what is
// left is logged with its figures.
void TestClientRequests::trafficWaitsThroughAFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, lifted);
    if (fault == QStringLiteral("lock") && TestDatabase::IsOdbc()) {
        QSKIP("a server's inserts take no lock of the whole database");
    }
    m_states->Allowed[4] = true;
    m_states->Budget[4] = 100000;
    const QString holderName = QStringLiteral("SecondWriter");
    const auto holder = qScopeGuard([&holderName] { QSqlDatabase::removeDatabase(holderName); });
    const bool full = fault == QStringLiteral("full");
    // A server has a disk of its own: its inserts are refused.
    const bool refused = fault == QStringLiteral("refusal") || (full && TestDatabase::IsOdbc());
    std::optional<FileSizeLimit> disk;
    if (refused) {
        QVERIFY(m_db->AddRefusal(QStringLiteral("Traffic"), QStringLiteral("INSERT"), QStringLiteral("1 = 1")));
    }
    if (full) {
        disk.emplace(0);
    } else if (!refused) {
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        second.setDatabaseName(m_db->DataSource());
        QVERIFY2(second.open(), qPrintable(second.lastError().text()));
        QSqlQuery begin(second);
        QVERIFY2(begin.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(begin.lastError().text()));
    }
    const qsizetype logged = MainLogEntries().size();
    RequestPages(3);
    // The fault met midway; on a full disk the log cannot say so yet.
    QTRY_VERIFY(full ? !MainLog().LastError().isEmpty() : MainLogEntries().size() == logged + 1);
    RequestPages(2);
    QCOMPARE(m_requests->WaitingTraffic(), 5);
    QCOMPARE(TrafficCount(), 0);
    disk.reset();
    if (!lifted) {
        m_requests->FlushTraffic();
    } else if (refused) {
        QVERIFY(m_db->Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_1 ON Traffic")
                                                     : QStringLiteral("DROP TRIGGER qm_refusal_1")));
    } else if (!full) {
        QSqlQuery commit(QSqlDatabase::database(holderName));
        QVERIFY2(commit.exec(QStringLiteral("COMMIT")), qPrintable(commit.lastError().text()));
    }
    QTRY_COMPARE(TrafficCount(), lifted ? 5 : 0);
    QCOMPARE(m_requests->WaitingTraffic(), 0);
    const QStringList told = MainLogEntries().mid(logged);
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].contains(full
                                  ? QStringLiteral("строки Traffic — 5")
                                  : QStringLiteral("! Строки трафика не записываются в базу данных и ждут в памяти: ")),
             qPrintable(told[0]));
    QCOMPARE(told[1],
             lifted ? QStringLiteral("i Строки трафика снова записываются в базу данных; ждали записи 5 строк (с "
                                     "05/03/2026 14:00:00 по 05/03/2026 14:00:00)")
                    : QStringLiteral("! Не записаны в базу данных 5 строк трафика (с 05/03/2026 14:00:00 по "
                                     "05/03/2026 14:00:00)"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void TestClientRequests::refusedRowsHoldNoOther_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("refused"); // rows the database refuses for a reason of their own
    QTest::addColumn<QString>("fault");      // none, a trigger refusing every insert, a disk that fills
    QTest::addColumn<int>("faultAfter");     // rows stored when the trigger begins to refuse
    QTest::newRow("first of a turn") << 3 << QList<int>{0} << QStringLiteral("none") << 0;
    QTest::newRow("middle of a turn") << 3 << QList<int>{1} << QStringLiteral("none") << 0;
    QTest::newRow("last of a turn") << 3 << QList<int>{2} << QStringLiteral("none") << 0;
    QTest::newRow("a fault after the pass's 1st record") << 30 << QList<int>{0} << QStringLiteral("trigger") << 1;
    QTest::newRow("a fault after the pass's 10th record") << 30 << QList<int>{0} << QStringLiteral("trigger") << 10;
    QTest::newRow("a fault after the pass's last record") << 30 << QList<int>{0} << QStringLiteral("trigger") << 29;
    QTest::newRow("the disk fills during the pass") << 300 << QList<int>{0} << QStringLiteral("disk") << 0;
    QList<int> wholeBatch(TrafficLog::BatchRecords);
    std::iota(wholeBatch.begin(), wholeBatch.end(), 0);
    QTest::newRow("a whole batch refused at the head")
        << int(TrafficLog::BatchRecords + 5) << wholeBatch << QStringLiteral("none") << 0;
    QTest::newRow("one refused with 1,000 behind") << 1001 << QList<int>{0} << QStringLiteral("none") << 0;
}

// Rows refused for a reason of their own are set aside from the queue's head: every other row is
// written meanwhile. A fault that begins during their one-by-one tries keeps every row; a refused row
// is given up, with its line, only once it was refused while the database took others, over
// TrafficLog::RefusalSpanMs of the steady clock.
void TestClientRequests::refusedRowsHoldNoOther()
{
    QFETCH(int, total);
    QFETCH(QList<int>, refused);
    QFETCH(QString, fault);
    QFETCH(int, faultAfter);
    const bool disk = fault == QStringLiteral("disk");
    if (disk && TestDatabase::IsOdbc()) {
        QSKIP("a server's disk is its own");
    }
    m_states->Budget[4] = std::numeric_limits<qint64>::max() / 2;
    QVERIFY(m_db->AddRefusal(QStringLiteral("Traffic"),
                             QStringLiteral("INSERT"),
                             QStringLiteral("NEW.URL LIKE '%/refused/%'")));
    if (fault == QStringLiteral("trigger")) {
        QVERIFY(m_db->AddRefusal(QStringLiteral("Traffic"),
                                 QStringLiteral("INSERT"),
                                 QStringLiteral("(SELECT COUNT(*) FROM Traffic) >= %1").arg(faultAfter)));
    }
    std::optional<FileSizeLimit> full;
    if (disk) {
        full.emplace(QFileInfo(m_db->DataSource()).size() + 64 * 1024);
    }
    for (qsizetype box = 0; box < refused.size(); ++box) {
        MessageBox::PrepareAnswer(QMessageBox::Ok);
    }
    // Long addresses fill the disk's room within the pass.
    const QString tail = disk ? QStringLiteral("/") + QString(900, u'x') : QString();
    for (int row = 0; row < total; ++row) {
        Request(QStringLiteral("http://example.org/%1/%2")
                    .arg(refused.contains(row) ? QStringLiteral("refused") : QStringLiteral("good"))
                    .arg(row)
                + tail);
    }
    const int good = total - int(refused.size());
    const qsizetype logged = MainLogEntries().size();
    const int stored = fault == QStringLiteral("trigger") ? faultAfter : good;
    if (disk) {
        QTRY_VERIFY_WITH_TIMEOUT(MainLogText().contains(QStringLiteral("Строки трафика не записываются")), 60000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(TrafficCount(), stored, 60000);
    }
    QTRY_COMPARE(m_requests->WaitingTraffic(), total - TrafficCount());
    if (fault != QStringLiteral("none")) {
        // The fault outlasts several tries of every row: none is given up for it.
        const int waited = total - TrafficCount();
        int polls = 0;
        QTRY_VERIFY_WITH_TIMEOUT(AfterASecond(polls) >= 60, 10000);
        QCOMPARE(m_requests->WaitingTraffic(), waited);
        QVERIFY(MainLogEntries().filter(QStringLiteral("Не записана в базу данных строка")).isEmpty());
        full.reset();
        if (!disk) {
            QVERIFY(m_db->Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_2 ON Traffic")
                                                         : QStringLiteral("DROP TRIGGER qm_refusal_2")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(TrafficCount(), good, 60000);
        const QStringList again = MainLogEntries().mid(logged).filter(QStringLiteral("снова записываются"));
        if (faultAfter < good) {
            QCOMPARE(again.size(), 1);
            QVERIFY2(again.first().contains(QStringLiteral("ждали записи %1 строк (").arg(waited)),
                     qPrintable(again.first()));
        }
    }
    QCOMPARE(m_requests->WaitingTraffic(), qsizetype(refused.size()));
    // The database takes other rows between the refused rows' tries until they are given up.
    int extra = 0;
    QTRY_VERIFY_WITH_TIMEOUT(NoneWaitsAfterASecond(extra), 60000);
    QTRY_COMPARE(TrafficCount(), good + extra);
    const QStringList dropped =
        MainLogEntries().filter(QStringLiteral("! Не записана в базу данных строка трафика компьютера №4 ("));
    QCOMPARE(dropped.size(), refused.size());
    for (const QString &line : dropped) {
        QVERIFY2(line.contains(QStringLiteral("/refused/")) && line.contains(QStringLiteral("refused")),
                 qPrintable(line));
    }
    QTRY_VERIFY(!BackgroundErrorShown());
    const auto boxes = MessageBox::TakeRecords();
    QVERIFY(!boxes.isEmpty());
    QVERIFY2(boxes.first().Text.startsWith(QStringLiteral("При логировании трафика компьютера №4 произошла ошибка: ")),
             qPrintable(boxes.first().Text));
    m_requests->FlushTraffic();
    QVERIFY(MainLogEntries().filter(QStringLiteral("Не записаны в базу данных")).isEmpty());
}

// The disk stays full (or read-only) to the end: the main log cannot take the closing line, so the
// standard error names the rows that waited.
void TestClientRequests::rowsLeftAtTheEndSaidOnStandardError()
{
    m_states->Budget[4] = 100000;
    // A server has a disk of its own: its inserts are refused.
    if (TestDatabase::IsOdbc()) {
        QVERIFY(m_db->AddRefusal(QStringLiteral("Traffic"), QStringLiteral("INSERT"), QStringLiteral("1 = 1")));
    }
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    const int standardError = ::dup(STDERR_FILENO);
    {
        const FileSizeLimit full(0);
        RequestPages(3);
        QTRY_VERIFY(!MainLog().LastError().isEmpty());
        std::fflush(stderr);
        ::dup2(pipe[1], STDERR_FILENO);
        m_requests->FlushTraffic();
        std::fflush(stderr);
        ::dup2(standardError, STDERR_FILENO);
    }
    ::close(standardError);
    ::close(pipe[1]);
    QByteArray said(4096, '\0');
    said.resize(qMax<qsizetype>(0, ::read(pipe[0], said.data(), said.size())));
    ::close(pipe[0]);
    QCOMPARE(QString::fromUtf8(said),
             QStringLiteral("Не записаны в базу данных 3 строк трафика (с 05/03/2026 14:00:00 по 05/03/2026 "
                            "14:00:00)\n"));
    QCOMPARE(m_requests->WaitingTraffic(), 0);
}

// A turn that finds another's transaction open waits for a later one: the records are never a part
// of it, and its roll-back takes none of them.
void TestClientRequests::trafficNeverJoinsAnotherTransaction()
{
    m_states->Budget[4] = 100000;
    {
        Rollstrake::Transaction operatorWrite;
        QString err;
        QVERIFY2(operatorWrite.Begin(err), qPrintable(err));
        RequestPages(3);
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_requests->WaitingTraffic(), 3);
    }
    QTRY_COMPARE(TrafficCount(), 3);
    QCOMPARE(m_requests->WaitingTraffic(), 0);
}

void TestClientRequests::countsGoWithTheRows_data()
{
    QTest::addColumn<int>("pages");    // requests that reach the outer proxy, each a Traffic row
    QTest::addColumn<bool>("refused"); // whether the database refuses the seance's update
    QTest::newRow("with the rows of the turn") << 3 << false;
    QTest::newRow("answers with no row") << 0 << false;
    QTest::newRow("the counts refused, the rows go") << 3 << true;
}

// A running seance's counts go to its record in the Traffic rows' transaction, or on their own within
// a second when no row goes: a crash loses no more than the last turn's. Counts the database refuses
// hold no row back and are said once.
void TestClientRequests::countsGoWithTheRows()
{
    QFETCH(int, pages);
    QFETCH(bool, refused);
    m_states->Allowed[4] = true;
    m_states->Budget[4] = 1000000;
    const qint32 seance = m_db->AddSeance(m_computer,
                                          m_db->AddDesktop(QStringLiteral("Сеть")),
                                          m_db->AddRate(QStringLiteral("День"), 0, 60),
                                          Clock::Now().addSecs(-600),
                                          Clock::Now().addSecs(3600));
    m_states->Seance[4] = seance;
    if (refused) {
        QVERIFY(m_db->AddRefusal(QStringLiteral("Seances"), QStringLiteral("UPDATE"), QStringLiteral("1 = 1")));
    }
    for (int round = 1; round <= 2; ++round) {
        RequestPages(pages);
        bool cancel = false;
        m_requests->ReceivedData(QStringLiteral("192.168.0.4"), 5000, cancel);
        QTRY_COMPARE(TrafficCount(), pages * round);
        const Currency down(refused ? 0 : 5000 * round);
        const Currency up(refused ? 0 : 300 * pages * round);
        QTRY_COMPARE(MoneyValue(*m_db->Record(QStringLiteral("Seances"), seance), QStringLiteral("Downloaded")), down);
        QCOMPARE(MoneyValue(*m_db->Record(QStringLiteral("Seances"), seance), QStringLiteral("Uploaded")), up);
    }
    QCOMPARE(m_requests->WaitingTraffic(), 0);
    const QString said =
        QStringLiteral("! При сохранении информации о доступе в интернет по сеансу произошла ошибка: ");
    QTRY_COMPARE(MainLogEntries().filter(said).size(), refused ? 1 : 0);
}

void TestClientRequests::trafficLimit()
{
    m_states->Allowed[4] = true;
    m_states->Budget[4] = 1000;
    bool cancel = false;
    m_requests->RequestedURL(QStringLiteral("192.168.0.4"), QString(), 600, cancel);
    QVERIFY(!cancel);
    m_requests->RequestedURL(QStringLiteral("192.168.0.4"), QString(), 600, cancel);
    QVERIFY(cancel);
    QCOMPARE(TrafficCount(), 0);
}

void TestClientRequests::responseChunks()
{
    m_states->Budget[4] = 1000;
    bool cancel = false;
    m_requests->ReceivedData(QStringLiteral("192.168.0.4"), 800, cancel);
    QVERIFY(!cancel);
    QCOMPARE(m_states->Downloaded.value(4), 800);
    m_requests->ReceivedData(QStringLiteral("192.168.0.4"), 800, cancel);
    QVERIFY(cancel);
    bool unknown = false;
    m_requests->ReceivedData(QStringLiteral("10.0.0.9"), 800, unknown);
    QVERIFY(!unknown);
}

void TestClientRequests::proxyFollowsTheSettings()
{
    RecordingProxy proxy;
    SetConfigValue(QStringLiteral("OuterProxyIP"), QStringLiteral("10.1.1.1"));
    SetConfigValue(QStringLiteral("OuterProxyPort"), QStringLiteral("3128"));
    m_requests->InitProxy(proxy);
    QCOMPARE(proxy.Calls,
             (QStringList{QStringLiteral("timeout 5"),
                          QStringLiteral("outer 10.1.1.1"),
                          QStringLiteral("outer port 3128")}));
    proxy.Calls.clear();
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("1"));
    m_requests->InitProxy(proxy);
    QCOMPARE(proxy.Calls.mid(3), QStringList{QStringLiteral("start 6666")});
    proxy.Calls.clear();
    m_requests->InitProxy(proxy);
    QCOMPARE(proxy.Calls.size(), 3);
    proxy.Calls.clear();
    SetConfigValue(QStringLiteral("ProxyPort"), QStringLiteral("7777"));
    m_requests->InitProxy(proxy);
    QCOMPARE(proxy.Calls.mid(3), (QStringList{QStringLiteral("shutdown"), QStringLiteral("start 7777")}));
    proxy.Calls.clear();
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("0"));
    m_requests->InitProxy(proxy);
    QCOMPARE(proxy.Calls.mid(3), QStringList{QStringLiteral("shutdown")});
}

void TestClientRequests::proxyThatCannotStart()
{
    RecordingProxy proxy;
    proxy.RefusedPort = 6666;
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("1"));
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    m_requests->InitProxy(proxy);
    QVERIFY(!proxy.IsActive());
    // The box comes after the caller went on.
    QVERIFY(BackgroundErrorShown());
    QTRY_VERIFY(!BackgroundErrorShown());
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Text, QStringLiteral("Ошибка инициализации прокси: порт занят"));
    QCOMPARE(MainLogEntries().last(), QStringLiteral("! Ошибка инициализации прокси: порт занят"));
    proxy.RefusedPort = -1;
    QTRY_VERIFY_WITH_TIMEOUT(proxy.IsActive(), 3 * ClientRequests::ProxyRetryMs);
    QCOMPARE(MainLogEntries().last(), QStringLiteral("i Прокси запущен на порту 6666"));
}

QTEST_MAIN(TestClientRequests)
#include "tst_clientrequests.moc"
