// The real program in Europe/Berlin under a faked wall clock (libfaketime; the monotonic clock left
// real, as a real step leaves it), stepped on to just before the autumn change and run through it:
// the club computer's seance goes on, it is never rebooted, and asked again it is told the seconds
// it really has left.
#include "clientsim.h"
#include "clock.h"
#include "coredatabase.h"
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
constexpr qint64 LeftSeconds = 1500;
// Whole seconds on both sides, and the way between the two processes on a loaded machine.
constexpr qint64 ToldSlackSeconds = 3;
constexpr int MoveNoticedMs = 15000;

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
} // namespace

class TestClockMoves : public QObject
{
    Q_OBJECT

private slots:
    void seanceKeepsItsTimeOnTheClub();
};

void TestClockMoves::seanceKeepsItsTimeOnTheClub()
{
    QVERIFY2(QFile::exists(QStringLiteral(FAKETIME_LIBRARY)),
             "libfaketime is missing: scripts/install-deps installs the package faketime");
    // The seance's times as the program reads them.
    qputenv("TZ", Zone);
    const qint64 fallBack = NextFallBack();
    QVERIFY(fallBack > 0);
    QTemporaryDir folder;
    const QString client = TestNetwork::ClientIP(7);
    QString err;
    qint32 seance = 0;
    {
        // The program's database: a seance with LeftSeconds to go on the computer at client, the
        // tiles refreshed every second.
        CoreDatabase db;
        QVERIFY2(db.Start(err), qPrintable(err));
        SetDefaultSettings();
        SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
        const QDateTime now = Clock::Now();
        seance = db.AddSeance(
            db.Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), client}}),
            db.AddDesktop(QStringLiteral("Игры")),
            db.AddRate(QStringLiteral("Дневной"), 0, 30),
            now.addSecs(-300),
            now.addSecs(LeftSeconds));
        QVERIFY(seance > 0);
        Rollstrake::Root::Shutdown();
        QVERIFY(QFile::copy(db.DataSource(), folder.filePath(QStringLiteral("QuillmarshDB.sqlite"))));
    }
    const QString offsetFile = folder.filePath(QStringLiteral("faketime"));
    const auto setOffset = [&offsetFile](qint64 Offset) {
        QFile file(offsetFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("+" + QByteArray::number(Offset) + '\n') > 0);
    };
    setOffset(0);
    const quint16 port = TestNetwork::FreeServerPort();
    ClientSim sim;
    sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    sim.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    QVERIFY2(sim.Start(QHostAddress(client), port, ClientSim::Mode::Control, err), qPrintable(err));

    ProgramProcess program(QStringLiteral(QUILLMARSH_EXE));
    program.SetEnvironment(QStringLiteral("TZ"), QString::fromLatin1(Zone));
    program.SetEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKETIME_LIBRARY));
    program.SetEnvironment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), offsetFile);
    program.SetEnvironment(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    program.SetEnvironment(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // The sanitizer's runtime may not come first when libfaketime is preloaded.
    program.SetEnvironment(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    QVERIFY2(program.Start(folder.path(), port, err), qPrintable(err));

    // The idle computer is told its seance once the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(sim.SecondsTold() >= 0, MoveNoticedMs);
    QElapsedTimer real;
    real.start();
    const qint64 told = sim.SecondsTold();
    QVERIFY2(std::abs(told - LeftSeconds) <= MoveNoticedMs / 1000, qPrintable(QString::number(told)));
    sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" %1").arg(seance)));

    const auto movesLogged = [&folder] {
        QFile log(folder.filePath(QStringLiteral("qmmain.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // Just before the autumn change, the change itself a moment later.
    setOffset(fallBack - 3 - QDateTime::currentSecsSinceEpoch());
    QTRY_COMPARE_WITH_TIMEOUT(movesLogged().count(QStringLiteral("Системное время сдвинулось на")), 2, MoveNoticedMs);
    QVERIFY(movesLogged().contains(QStringLiteral(" i Системное время сдвинулось на -3600 с: ")));

    // Asked again, as a restarted client would.
    const qsizetype before = sim.ReceivedMessages().size();
    sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    QVERIFY2(sim.SendRequest(QStringLiteral("127.0.0.1"), 30, QStringLiteral(" 0"), err), qPrintable(err));
    QTRY_VERIFY(sim.SecondsTold(before) >= 0);
    const qint64 left = told - real.elapsed() / 1000;
    const qint64 now = sim.SecondsTold(before);
    QVERIFY2(std::abs(now - left) <= ToldSlackSeconds,
             qPrintable(QStringLiteral("told %1 s, %2 s left").arg(now).arg(left)));
    for (const auto &message : sim.ReceivedMessages()) {
        QVERIFY2(message.Header != 2, "the club computer was rebooted");
    }
    program.Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!program.IsRunning(), ProgramProcess::KillWaitMs);
    QVERIFY2(program.EndedCleanly(err), qPrintable(err));
}

QTEST_MAIN(TestClockMoves)
#include "tst_clockmoves.moc"
