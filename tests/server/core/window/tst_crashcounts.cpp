// The real program killed (SIGKILL) while club computers browse through its relay, on both
// engines: every open seance's counts, as the next start reads them, lack at most the bytes of the
// requests under way, and the seances count on from them.
#include "clientsim.h"
#include "clock.h"
#include "core/settingsstore.h"
#include "coredatabase.h"
#include "programprocess.h"
#include "recordingouter.h"
#include "testnetwork.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace
{
constexpr int Computers = 2;
constexpr int FirstHost = 30;
constexpr int StartMs = 30000;
// Counts of finished requests reach the database within a second or two; a loaded machine is slower.
constexpr int CountsMs = 15000;
constexpr qsizetype ResponseBytes = 200000;
const QString Reader = QStringLiteral("CountsReader");

// A club computer's request through the relay, its bytes as the computer receives them.
struct Browse
{
    std::unique_ptr<QTcpSocket> Socket;
    QByteArray Received;
    qsizetype Sent = 0;
    qsizetype Outer = -1;
};
} // namespace

class TestCrashCounts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsOutliveAKill();

private:
    // The program's database: the club's computers, each with an open seance whose desktop has the
    // internet, the relay on RelayPort going out through the outer proxy.
    void MakeDatabase();
    // Points the program at the test's data source, and opens the test's own reading connection.
    void UseDatabase(ProgramProcess &Program);
    std::pair<qint64, qint64> Stored(qint32 Seance) const;
    // Opens a request of computer Index that reaches the outer proxy; false while the program
    // does not let it through yet.
    bool Open(int Index, Browse &Request);
    // Each computer gets Bytes of its answer (all of it: the answer is complete and closed).
    void Answer(std::vector<Browse> &Requests, qsizetype Bytes, bool Complete);
    // Every computer's request answered in full.
    void Round();
    // The seance's counts as written: the bytes received in full; between the requests that
    // surely went out and all that were sent.
    bool Written(int Index, qint64 Down, qint64 SentSure, qint64 SentAll) const;

    std::unique_ptr<CoreDatabase> m_db;
    QTemporaryDir m_folder;
    QTemporaryDir m_odbc;
    RecordingOuter m_outer;
    QList<std::shared_ptr<ClientSim>> m_sims;
    QList<qint32> m_seances;
    quint16 m_port = 0;
    quint16 m_relayPort = 0;
    // Per computer: bytes received, and sent by requests that reached the outer proxy or by all.
    QList<qint64> m_down = QList<qint64>(Computers, 0);
    QList<qint64> m_sentSure = QList<qint64>(Computers, 0);
    QList<qint64> m_sentAll = QList<qint64>(Computers, 0);
};

void TestCrashCounts::init()
{
    m_port = TestNetwork::FreeServerPort();
    do {
        m_relayPort = TestNetwork::FreeServerPort();
    } while (m_relayPort == m_port);
    m_db = std::make_unique<CoreDatabase>();
    MakeDatabase();
    for (int index = 0; index < Computers; ++index) {
        auto sim = std::make_shared<ClientSim>();
        // The computer runs its seance: the program lets its requests through.
        sim->SetAnswer(4, ClientSim::Reply(QStringLiteral(" %1").arg(m_seances[index])));
        sim->SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
        QString err;
        QVERIFY2(
            sim->Start(QHostAddress(TestNetwork::ClientIP(FirstHost + index)), m_port, ClientSim::Mode::Control, err),
            qPrintable(err));
        m_sims << sim;
    }
}

void TestCrashCounts::cleanup()
{
    m_sims.clear();
    m_seances.clear();
    QSqlDatabase::removeDatabase(Reader);
    m_db.reset();
}

void TestCrashCounts::MakeDatabase()
{
    QString err;
    QVERIFY2(m_db->Start(err), qPrintable(err));
    SetDefaultSettings();
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("1"));
    SetConfigValue(QStringLiteral("ProxyPort"), QString::number(m_relayPort));
    SetConfigValue(QStringLiteral("OuterProxyIP"), QStringLiteral("127.0.0.1"));
    SetConfigValue(QStringLiteral("OuterProxyPort"), QString::number(m_outer.Port()));
    const qint32 desktop =
        m_db->Add(QStringLiteral("Desktops"),
                  {{QStringLiteral("Name"), QStringLiteral("Интернет")}, {QStringLiteral("IsInternet"), 1}});
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 60);
    const QDateTime now = Clock::Now();
    for (int index = 0; index < Computers; ++index) {
        const qint32 computer = m_db->Add(
            QStringLiteral("Computers"),
            {{QStringLiteral("Num"), index + 1}, {QStringLiteral("IP"), TestNetwork::ClientIP(FirstHost + index)}});
        m_seances << m_db->AddSeance(computer, desktop, rate, now.addSecs(-600), now.addSecs(3 * 3600));
    }
    Rollstrake::Root::Shutdown();
    if (!TestDatabase::IsOdbc()) {
        QVERIFY(QFile::copy(m_db->DataSource(), QDir(m_folder.path()).filePath(QStringLiteral("QuillmarshDB.sqlite"))));
    }
}

void TestCrashCounts::UseDatabase(ProgramProcess &Program)
{
    QSqlDatabase reader;
    if (TestDatabase::IsOdbc()) {
        // The club's data source name for the test's server.
        QFile tests(qEnvironmentVariable("ODBCINI"));
        QVERIFY(tests.open(QIODevice::ReadOnly));
        QString sources = QString::fromUtf8(tests.readAll());
        sources.replace(QStringLiteral("[") + m_db->DataSource() + QStringLiteral("]"),
                        QStringLiteral("[QuillmarshDB]"));
        QFile ini(m_odbc.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(sources.toUtf8()) > 0);
        Program.SetOdbc(qEnvironmentVariable("ODBCSYSINI"), ini.fileName());
        reader = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), Reader);
        reader.setDatabaseName(m_db->DataSource());
        reader.setUserName(qEnvironmentVariable("QM_TEST_ODBC_USER"));
        reader.setPassword(qEnvironmentVariable("QM_TEST_ODBC_PASSWORD"));
    } else {
        reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Reader);
        reader.setDatabaseName(QDir(m_folder.path()).filePath(QStringLiteral("QuillmarshDB.sqlite")));
    }
    QVERIFY2(reader.open(), qPrintable(reader.lastError().text()));
}

std::pair<qint64, qint64> TestCrashCounts::Stored(qint32 Seance) const
{
    QSqlQuery query(QSqlDatabase::database(Reader));
    if (!query.exec(QStringLiteral("SELECT Downloaded, Uploaded FROM Seances WHERE Code = %1").arg(Seance))
        || !query.next()) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return {-1, -1};
    }
    return {qRound64(query.value(0).toDouble()), qRound64(query.value(1).toDouble())};
}

bool TestCrashCounts::Open(int Index, Browse &Request)
{
    const qsizetype before = m_outer.Count();
    Request = Browse();
    Request.Socket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = Request.Socket.get();
    QByteArray *received = &Request.Received;
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] { received->append(socket->readAll()); });
    if (!socket->bind(QHostAddress(TestNetwork::ClientIP(FirstHost + Index)))) {
        return false;
    }
    socket->connectToHost(QHostAddress::LocalHost, m_relayPort);
    const QByteArray request = QStringLiteral("GET http://example.org/%1/%2 HTTP/1.0\r\nHost: example.org\r\n\r\n")
                                   .arg(Index)
                                   .arg(before)
                                   .toLatin1();
    if (!QTest::qWaitFor([socket] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000)) {
        return false;
    }
    socket->write(request);
    Request.Sent = request.size();
    // Counted as sent even when refused, as the program does.
    m_sentAll[Index] += Request.Sent;
    // A request the program refuses is closed without reaching the outer proxy.
    if (!QTest::qWaitFor([&] { return m_outer.Count() > before || socket->state() != QAbstractSocket::ConnectedState; },
                         5000)
        || m_outer.Count() == before) {
        return false;
    }
    Request.Outer = before;
    // Sent surely once the outer proxy has it all.
    if (!QTest::qWaitFor([&] { return m_outer.Received(before).size() >= Request.Sent; }, 5000)) {
        return false;
    }
    m_sentSure[Index] += Request.Sent;
    return true;
}

void TestCrashCounts::Answer(std::vector<Browse> &Requests, qsizetype Bytes, bool Complete)
{
    for (Browse &request : Requests) {
        const qsizetype had = request.Received.size();
        m_outer.Send(request.Outer, QByteArray(Bytes, 'x'));
        if (Complete) {
            QTRY_COMPARE_WITH_TIMEOUT(m_outer.Pending(request.Outer), 0, CountsMs);
            m_outer.Close(request.Outer);
            QTRY_VERIFY_WITH_TIMEOUT(request.Socket->state() == QAbstractSocket::UnconnectedState, CountsMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(request.Received.size() >= had + Bytes, CountsMs);
        }
    }
}

void TestCrashCounts::Round()
{
    std::vector<Browse> requests(Computers);
    for (int index = 0; index < Computers; ++index) {
        QVERIFY(Open(index, requests[index]));
    }
    Answer(requests, ResponseBytes, true);
    if (QTest::currentTestFailed()) {
        return;
    }
    for (int index = 0; index < Computers; ++index) {
        m_down[index] += requests[index].Received.size();
    }
}

bool TestCrashCounts::Written(int Index, qint64 Down, qint64 SentSure, qint64 SentAll) const
{
    const auto [down, sent] = Stored(m_seances[Index]);
    if (down == Down && sent >= SentSure && sent <= SentAll) {
        return true;
    }
    qInfo("computer %d: %lld of %lld received, %lld of %lld..%lld sent",
          Index + 1,
          down,
          Down,
          sent,
          SentSure,
          SentAll);
    return false;
}

void TestCrashCounts::countsOutliveAKill()
{
    ProgramProcess program(QStringLiteral(QUILLMARSH_EXE));
    UseDatabase(program);
    QString err;
    QVERIFY2(program.Start(m_folder.path(), m_port, err), qPrintable(err));
    // Once every computer is on line with its seance, the relay lets its requests through.
    for (int index = 0; index < Computers; ++index) {
        Browse first;
        QVERIFY(QTest::qWaitFor([&] { return Open(index, first); }, StartMs));
        m_outer.Close(first.Outer);
        QTRY_VERIFY(first.Socket->state() == QAbstractSocket::UnconnectedState);
    }
    for (int round = 0; round < 3; ++round) {
        Round();
        if (QTest::currentTestFailed()) {
            return;
        }
        // Written while the program runs: no clean exit is needed.
        for (int index = 0; index < Computers; ++index) {
            QTRY_VERIFY_WITH_TIMEOUT(Written(index, m_down[index], m_sentSure[index], m_sentAll[index]), CountsMs);
        }
    }
    // Killed while every computer's request is half answered.
    const QList<qint64> sentBefore = m_sentSure;
    std::vector<Browse> open(Computers);
    for (int index = 0; index < Computers; ++index) {
        QVERIFY(Open(index, open[index]));
    }
    Answer(open, ResponseBytes / 2, false);
    if (QTest::currentTestFailed()) {
        return;
    }
    program.Kill();
    QVERIFY(!program.IsRunning());
    QList<std::pair<qint64, qint64>> kept;
    for (int index = 0; index < Computers; ++index) {
        const auto [written, sent] = Stored(m_seances[index]);
        const qint64 passed = m_down[index] + open[index].Received.size();
        // At most the request under way is lost: one batch.
        QVERIFY2(
            written >= m_down[index] && written <= passed,
            qPrintable(QStringLiteral("computer %1: %2 written of %3 passed").arg(index + 1).arg(written).arg(passed)));
        QVERIFY(sent >= sentBefore[index] && sent <= m_sentAll[index]);
        kept << std::make_pair(written, sent);
    }
    open.clear();

    // Started again, the seances count on from what was written.
    QVERIFY2(program.Start(m_folder.path(), m_port, err), qPrintable(err));
    for (int index = 0; index < Computers; ++index) {
        m_down[index] = kept[index].first;
        m_sentSure[index] = kept[index].second;
        m_sentAll[index] = kept[index].second;
        Browse first;
        QVERIFY(QTest::qWaitFor([&] { return Open(index, first); }, StartMs));
        m_outer.Close(first.Outer);
        QTRY_VERIFY(first.Socket->state() == QAbstractSocket::UnconnectedState);
    }
    Round();
    if (QTest::currentTestFailed()) {
        return;
    }
    for (int index = 0; index < Computers; ++index) {
        QTRY_VERIFY_WITH_TIMEOUT(Written(index, m_down[index], m_sentSure[index], m_sentAll[index]), CountsMs);
    }
    program.Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!program.IsRunning(), ProgramProcess::KillWaitMs);
    QVERIFY2(program.EndedCleanly(err), qPrintable(err));
    for (int index = 0; index < Computers; ++index) {
        QVERIFY(Written(index, m_down[index], m_sentSure[index], m_sentAll[index]));
    }
}

QTEST_GUILESS_MAIN(TestCrashCounts)
#include "tst_crashcounts.moc"
