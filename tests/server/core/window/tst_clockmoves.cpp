// The real program in Europe/Berlin under a faked system clock (libfaketime; the monotonic and boot
// clocks left real, as a real step leaves them) with a simulated club computer that keeps real
// time: its seance running, the clock stepped ten minutes back, an hour on, and to just before the
// autumn change, through which it then runs. The computer is never rebooted, and whenever it asks
// for its seance again it is told the seconds it really has left.
#include "clientsim.h"
#include "core/dbvalues.h"
#include "core/settingsstore.h"
#include "datafolder.h"
#include "datevalue.h"
#include "entitylib.h"
#include "programprocess.h"
#include "testnetwork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>

namespace
{
const QByteArray Zone = "Europe/Berlin";
constexpr qint64 StartedSeconds = 300;
constexpr qint64 LeftSeconds = 1500;
// Before the autumn change, so that the change itself comes a moment later.
constexpr qint64 BeforeChangeSeconds = 3;
// Whole seconds on both sides, and the way between the two processes on a loaded machine.
constexpr qint64 ToldSlackSeconds = 3;
constexpr int MoveNoticedMs = 15000;
constexpr int ClientHost = 7;

QDateTime BerlinNow()
{
    const QDateTime local = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(Zone));
    return DateValue::Make(local.date().year(),
                           local.date().month(),
                           local.date().day(),
                           local.time().hour(),
                           local.time().minute(),
                           local.time().second());
}

// The next change that sets the clocks back, as seconds since the epoch.
qint64 NextFallBack()
{
    const QTimeZone zone(Zone);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &transition : zone.transitions(now, now.addDays(400))) {
        if (transition.offsetFromUtc < zone.offsetFromUtc(transition.atUtc.addSecs(-1))) {
            return transition.atUtc.toSecsSinceEpoch();
        }
    }
    return 0;
}

qint32 Add(const QString &Table, const QList<QPair<QString, QVariant>> &Values, QString &ErrString)
{
    const auto table = DBTable(Table, ErrString);
    if (!table) {
        return 0;
    }
    const auto record = table->GetNewRecord();
    for (const auto &[name, value] : Values) {
        SetFieldValue(*record, name, value);
    }
    return record->Update(ErrString) ? record->Code() : 0;
}
} // namespace

class TestClockMoves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seanceKeepsItsTimeOnTheClub();

private:
    // The program's database: one computer at the client's address running a seance begun
    // StartedSeconds ago with LeftSeconds to go, the tiles refreshed every second.
    bool Prepare(QString &ErrString);
    // Sets the faked clock Offset seconds from real time.
    void SetOffset(qint64 Offset);
    QString Log() const;
    // How many moves the main log records.
    qsizetype MovesLogged() const;
    // The seconds of the last seance message (header 1) the client received from message From on;
    // -1 for none.
    qint64 SecondsTold(qsizetype From = 0) const;
    // The client asks again (as a restarted one would) and is told its seance: the seconds told.
    qint64 TellAgain();

    QTemporaryDir m_folder;
    QString m_client;
    qint32 m_seance = 0;
    ClientSim m_sim;
};

void TestClockMoves::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(FAKETIME_LIBRARY)),
             "libfaketime is missing: scripts/install-deps installs the package faketime");
    m_client = TestNetwork::ClientIP(ClientHost);
}

bool TestClockMoves::Prepare(QString &ErrString)
{
    DataFolder::SetDataFolder(m_folder.path());
    const auto root = Rollstrake::Root::Create();
    if (!root->Start(m_folder.filePath(QStringLiteral("QuillmarshDB.sqlite")),
                     QStringLiteral(QM_TEST_SCHEMA),
                     ErrString,
                     QString(),
                     QString())) {
        return false;
    }
    SetDefaultSettings();
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
    const qint32 computer =
        Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), m_client}}, ErrString);
    const qint32 desktop =
        Add(QStringLiteral("Desktops"), {{QStringLiteral("Name"), QStringLiteral("Игры")}}, ErrString);
    const qint32 rate = Add(QStringLiteral("Rates"), {{QStringLiteral("Name"), QStringLiteral("Дневной")}}, ErrString);
    const QDateTime now = BerlinNow();
    m_seance = Add(QStringLiteral("Seances"),
                   {{QStringLiteral("Computer"), computer},
                    {QStringLiteral("Desktop"), desktop},
                    {QStringLiteral("Rate"), rate},
                    {QStringLiteral("BeginDate"), now.addSecs(-StartedSeconds)},
                    {QStringLiteral("EndDate"), now.addSecs(LeftSeconds)},
                    {QStringLiteral("Duration"), (StartedSeconds + LeftSeconds) / 60}},
                   ErrString);
    Rollstrake::Root::Shutdown();
    return computer > 0 && desktop > 0 && rate > 0 && m_seance > 0;
}

void TestClockMoves::SetOffset(qint64 Offset)
{
    QFile file(m_folder.filePath(QStringLiteral("faketime")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write((Offset < 0 ? QByteArray() : QByteArray("+")) + QByteArray::number(Offset) + '\n') > 0);
}

QString TestClockMoves::Log() const
{
    QFile log(m_folder.filePath(QStringLiteral("qmmain.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

qsizetype TestClockMoves::MovesLogged() const
{
    return Log().count(QStringLiteral("Системное время сдвинулось на"));
}

qint64 TestClockMoves::SecondsTold(qsizetype From) const
{
    const auto messages = m_sim.ReceivedMessages();
    for (qsizetype i = messages.size() - 1; i >= From; --i) {
        if (messages.at(i).Header == 1) {
            return messages.at(i).Message.section(QLatin1Char('|'), 1, 1).trimmed().toLongLong();
        }
    }
    return -1;
}

qint64 TestClockMoves::TellAgain()
{
    const qsizetype before = m_sim.ReceivedMessages().size();
    m_sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    QString err;
    [&] {
        QVERIFY2(m_sim.SendRequest(QStringLiteral("127.0.0.1"), 30, QStringLiteral(" 0"), err), qPrintable(err));
        QTRY_VERIFY(SecondsTold(before) >= 0);
    }();
    m_sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" ") + QString::number(m_seance)));
    return SecondsTold(before);
}

void TestClockMoves::seanceKeepsItsTimeOnTheClub()
{
    const qint64 fallBack = NextFallBack();
    QVERIFY(fallBack > 0);
    QString err;
    QVERIFY2(Prepare(err), qPrintable(err));
    SetOffset(0);
    const quint16 port = TestNetwork::FreeServerPort();
    m_sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    m_sim.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    QVERIFY2(m_sim.Start(QHostAddress(m_client), port, ClientSim::Mode::Control, err), qPrintable(err));

    ProgramProcess program(QStringLiteral(QUILLMARSH_EXE));
    program.SetEnvironment(QStringLiteral("TZ"), QString::fromLatin1(Zone));
    program.SetEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKETIME_LIBRARY));
    program.SetEnvironment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), m_folder.filePath(QStringLiteral("faketime")));
    program.SetEnvironment(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    program.SetEnvironment(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // The sanitizer's runtime may not come first when libfaketime is preloaded.
    program.SetEnvironment(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    QVERIFY2(program.Start(m_folder.path(), port, err), qPrintable(err));

    // The idle computer is told its seance once the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(SecondsTold() >= 0, MoveNoticedMs);
    QElapsedTimer real;
    real.start();
    const qint64 told = SecondsTold();
    QVERIFY2(std::abs(told - LeftSeconds) <= MoveNoticedMs / 1000, qPrintable(QString::number(told)));
    m_sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" ") + QString::number(m_seance)));

    const auto checkTold = [&](const char *When) {
        const qint64 left = told - real.elapsed() / 1000;
        const qint64 now = TellAgain();
        QVERIFY2(std::abs(now - left) <= ToldSlackSeconds,
                 qPrintable(QStringLiteral("%1: told %2 s, %3 s left").arg(QLatin1String(When)).arg(now).arg(left)));
    };
    qint64 offset = -600;
    SetOffset(offset);
    QTRY_COMPARE_WITH_TIMEOUT(MovesLogged(), 1, MoveNoticedMs);
    checkTold("ten minutes back");
    offset += 3600;
    SetOffset(offset);
    QTRY_COMPARE_WITH_TIMEOUT(MovesLogged(), 2, MoveNoticedMs);
    checkTold("an hour on");
    // Just before the autumn change; the change itself a moment later.
    offset = fallBack - BeforeChangeSeconds - QDateTime::currentSecsSinceEpoch();
    SetOffset(offset);
    QTRY_COMPARE_WITH_TIMEOUT(MovesLogged(), 3, MoveNoticedMs);
    QTRY_COMPARE_WITH_TIMEOUT(MovesLogged(), 4, MoveNoticedMs);
    checkTold("after the change");
    QVERIFY(Log().contains(QStringLiteral(" i Системное время сдвинулось на -3600 с: ")));

    for (const auto &message : m_sim.ReceivedMessages()) {
        QVERIFY2(message.Header != 2, "the club computer was rebooted");
    }
    program.Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!program.IsRunning(), ProgramProcess::KillWaitMs);
    QVERIFY2(program.EndedCleanly(err), qPrintable(err));
}

QTEST_MAIN(TestClockMoves)
#include "tst_clockmoves.moc"
