// The real program in Europe/Berlin under a faked wall clock (libfaketime; the monotonic clock left
// real, as a real step leaves it), stepped on to just before the autumn change and run through it,
// or stopped, stepped and started again: the club computer's seance goes on, it is never rebooted,
// and asked again it is told the seconds it really has left.
#include "clientsim.h"
#include "clock.h"
#include "coredatabase.h"
#include "programprocess.h"
#include "smalltmpfs.h"
#include "testnetwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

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

// The program's database in Folder: a seance with LeftSeconds to go on computer 1 at Client, the
// tiles refreshed every second.
void MakeDatabase(const QString &Folder, const QString &Client, qint32 &Seance)
{
    QString err;
    CoreDatabase db;
    QVERIFY2(db.Start(err), qPrintable(err));
    SetDefaultSettings();
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
    const QDateTime now = Clock::Now();
    Seance =
        db.AddSeance(db.Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), Client}}),
                     db.AddDesktop(QStringLiteral("Игры")),
                     db.AddRate(QStringLiteral("Дневной"), 0, 30),
                     now.addSecs(-300),
                     now.addSecs(LeftSeconds));
    QVERIFY(Seance > 0);
    Rollstrake::Root::Shutdown();
    QVERIFY(QFile::copy(db.DataSource(), QDir(Folder).filePath(QStringLiteral("QuillmarshDB.sqlite"))));
}

// The faked wall clock: Offset seconds from the real one.
void SetOffset(const QString &OffsetFile, qint64 Offset)
{
    QFile file(OffsetFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write((Offset < 0 ? "" : "+") + QByteArray::number(Offset) + '\n') > 0);
}

// The program in Zone under the wall clock that OffsetFile fakes.
void FakeClock(ProgramProcess &Program, const QString &OffsetFile)
{
    Program.SetEnvironment(QStringLiteral("TZ"), QString::fromLatin1(Zone));
    Program.SetEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKETIME_LIBRARY));
    Program.SetEnvironment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), OffsetFile);
    Program.SetEnvironment(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    Program.SetEnvironment(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // The sanitizer's runtime may not come first when libfaketime is preloaded.
    Program.SetEnvironment(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
}

QString MainLogText(const QString &Folder)
{
    QFile log(QDir(Folder).filePath(QStringLiteral("qmmain.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Asked again, as a restarted client would: the seconds the club computer is told, -1 for none.
qint64 SecondsToldAgain(ClientSim &Sim)
{
    const qsizetype before = Sim.ReceivedMessages().size();
    QString err;
    if (!Sim.SendRequest(QStringLiteral("127.0.0.1"), 30, QStringLiteral(" 0"), err)) {
        qWarning() << err;
        return -1;
    }
    return QTest::qWaitFor([&] { return Sim.SecondsTold(before) >= 0; }) ? Sim.SecondsTold(before) : -1;
}

qsizetype Reboots(const ClientSim &Sim)
{
    const auto messages = Sim.ReceivedMessages();
    return std::count_if(messages.cbegin(), messages.cend(), [](const auto &Message) { return Message.Header == 2; });
}

// One test's club: computer 1 at ClientIP(Index) holding a seance of LeftSeconds in the program's
// database, its client answering that seance, the program's port and the faked clock's file.
struct Club
{
    explicit Club(int Index)
        : Client(TestNetwork::ClientIP(Index))
    {
        Real.start();
    }

    // Folder already as the test wants it (a tmpfs over it); false with the reason.
    bool Open(QString &Err)
    {
        MakeDatabase(Folder.path(), Client, Seance);
        Sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" %1").arg(Seance)));
        Sim.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
        return Seance > 0 && Sim.Start(QHostAddress(Client), Port, ClientSim::Mode::Control, Err);
    }

    // The program started anew under the wall clock Offset seconds from the real one.
    bool Run(qint64 Offset, QString &Err)
    {
        SetOffset(OffsetFile, Offset);
        m_asked = Sim.ReceivedMessages().size();
        Program.emplace(QStringLiteral(QUILLMARSH_EXE));
        FakeClock(*Program, OffsetFile);
        return Program->Start(Folder.path(), Port, Err);
    }

    // Once the tile has asked the computer what it runs and decided on the answer, asked again: what is
    // wrong with what the computer is told, empty when it is the seconds really left and no reboot.
    QString Wrong()
    {
        if (!QTest::qWaitFor([this] { return Sim.ReceivedMessages().size() > m_asked; }, MoveNoticedMs)) {
            return QStringLiteral("never asked");
        }
        const qint64 told = SecondsToldAgain(Sim);
        const qint64 left = LeftSeconds - Real.elapsed() / 1000;
        if (std::abs(told - left) > ToldSlackSeconds) {
            return QStringLiteral("told %1 s, %2 s left").arg(told).arg(left);
        }
        return Reboots(Sim) > 0 ? QStringLiteral("rebooted") : QString();
    }

    // SIGTERM, and true once the program has ended cleanly; else Err says how it ended.
    bool Stop(QString &Err)
    {
        Program->Terminate();
        // Still running once the wait runs out is what EndedCleanly says.
        static_cast<void>(QTest::qWaitFor([this] { return !Program->IsRunning(); }, ProgramProcess::KillWaitMs));
        return Program->EndedCleanly(Err);
    }

    QString Log() const
    {
        return MainLogText(Folder.path());
    }

    QElapsedTimer Real;
    QTemporaryDir Folder;
    const QString Client;
    const QString OffsetFile = Folder.filePath(QStringLiteral("faketime"));
    const QString Readings = Folder.filePath(QStringLiteral("qmclock.dat"));
    const quint16 Port = TestNetwork::FreeServerPort();
    qint32 Seance = 0;
    ClientSim Sim;
    std::optional<ProgramProcess> Program;

private:
    qsizetype m_asked = 0;
};

// How a run of a composed fault ends.
enum class Ending
{
    // SIGTERM.
    Clean,
    // The disk full before SIGTERM, freed once the program has ended.
    DiskFull,
    // kill -9 once the live move is carried, the readings file as it was before the move: the store
    // after the carry never happened (or a power cut undid its rename).
    KillBeforeStore
};

// One start of the program in a composed fault.
struct FaultRun
{
    // The faked clock's offset at the start, and while running (the same: no live move).
    qint64 Offset = 0;
    qint64 LiveOffset = 0;
    // The readings file made unreplaceable before the live move, for the rest of the row.
    bool Pin = false;
    Ending End = Ending::Clean;
    // The move the start carries, as logged ("-600"), empty for none.
    QString Carried;
};

// The readings file made unreplaceable (root, on a file system that takes it), as folder
// permissions, a read-only remount or no free inode would; or made replaceable again.
bool Pin(const QString &Path, bool Pinned)
{
    return QProcess::execute(QStringLiteral("chattr"), {Pinned ? QStringLiteral("+i") : QStringLiteral("-i"), Path})
           == 0;
}
} // namespace
Q_DECLARE_METATYPE(FaultRun)

class TestClockMoves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seanceKeepsItsTimeOnTheClub();
    void moveWhileStoppedIsCarried();
    void composedFaultsCarryEachMoveOnce_data();
    void composedFaultsCarryEachMoveOnce();
    void anotherBootAndAMoveForwardIsSaid();
};

void TestClockMoves::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(FAKETIME_LIBRARY)),
             "libfaketime is missing: scripts/install-deps installs the package faketime");
    // The seance's times as the program reads them.
    qputenv("TZ", Zone);
}

void TestClockMoves::seanceKeepsItsTimeOnTheClub()
{
    const qint64 fallBack = NextFallBack();
    QVERIFY(fallBack > 0);
    Club club(7);
    QString err;
    QVERIFY2(club.Open(err), qPrintable(err));
    club.Sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    QVERIFY2(club.Run(0, err), qPrintable(err));

    // The idle computer is told its seance once the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(club.Sim.SecondsTold() >= 0, MoveNoticedMs);
    QElapsedTimer real;
    real.start();
    const qint64 told = club.Sim.SecondsTold();
    QVERIFY2(std::abs(told - LeftSeconds) <= MoveNoticedMs / 1000, qPrintable(QString::number(told)));
    club.Sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" %1").arg(club.Seance)));

    // Just before the autumn change, the change itself a moment later.
    SetOffset(club.OffsetFile, fallBack - 3 - QDateTime::currentSecsSinceEpoch());
    QTRY_COMPARE_WITH_TIMEOUT(club.Log().count(QStringLiteral("Системное время сдвинулось на")), 2, MoveNoticedMs);
    QVERIFY(club.Log().contains(QStringLiteral(" i Системное время сдвинулось на -3600 с: ")));

    club.Sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    const qint64 left = told - real.elapsed() / 1000;
    const qint64 now = SecondsToldAgain(club.Sim);
    QVERIFY2(std::abs(now - left) <= ToldSlackSeconds,
             qPrintable(QStringLiteral("told %1 s, %2 s left").arg(now).arg(left)));
    QVERIFY2(Reboots(club.Sim) == 0, "the club computer was rebooted");
    QVERIFY2(club.Stop(err), qPrintable(err));
}

// Run, stopped, the clock set ten minutes back, run, stopped, the clock set an hour on, run: each start
// carries the move made while stopped, and the club computer keeps its seance and the seconds it has left.
void TestClockMoves::moveWhileStoppedIsCarried()
{
    Club club(8);
    QString err;
    QVERIFY2(club.Open(err), qPrintable(err));
    const QString moved = QStringLiteral(" i Системное время сдвинулось на ");
    // The offset of each run, and the move its start carries.
    const QList<std::pair<qint64, QString>> runs{{0, QString()},
                                                 {-600, QStringLiteral("-600 с: ")},
                                                 {3000, QStringLiteral("+3600 с: ")}};
    for (qsizetype run = 0; run < runs.size(); ++run) {
        const auto &[offset, logged] = runs[run];
        QVERIFY2(club.Run(offset, err), qPrintable(err));
        const QString wrong = club.Wrong();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("offset %1: ").arg(offset) + wrong));
        QCOMPARE(club.Log().count(moved), run);
        QVERIFY(run == 0 || club.Log().contains(moved + logged));
        QVERIFY2(club.Stop(err), qPrintable(err));
    }
}

void TestClockMoves::composedFaultsCarryEachMoveOnce_data()
{
    QTest::addColumn<QList<FaultRun>>("runs");
    QTest::addColumn<bool>("tmpfs");
    const auto clean = Ending::Clean;
    QTest::newRow("store fails after a live carry, a start with no move")
        << QList<FaultRun>{{0, -600, true, clean, {}}, {-600, -600, false, clean, {}}} << false;
    QTest::newRow("disk full at the stop, a move while stopped")
        << QList<FaultRun>{{0, 0, false, Ending::DiskFull, {}}, {3600, 3600, false, clean, QStringLiteral("+3600")}}
        << true;
    QTest::newRow("a carry, kill -9 before its store")
        << QList<FaultRun>{{0, -600, false, Ending::KillBeforeStore, {}}, {-600, -600, false, clean, {}}} << false;
    QTest::newRow("file unreplaceable across two starts, moves both ways")
        << QList<FaultRun>{{0, 0, true, clean, {}},
                           {-600, -600, false, clean, QStringLiteral("-600")},
                           {0, 0, false, clean, QStringLiteral("+600")}}
        << false;
}

// Faults composed around a carry: each start carries exactly the moves not carried yet, and the club
// computer keeps its seance and the seconds it really has left.
void TestClockMoves::composedFaultsCarryEachMoveOnce()
{
    QFETCH(QList<FaultRun>, runs);
    QFETCH(bool, tmpfs);
    Club club(9);
    std::optional<SmallTmpfs> disk;
    if (tmpfs && !disk.emplace(club.Folder.path(), "16m").Mounted()) {
        QSKIP("mounting a tmpfs needs root");
    }
    QString err;
    QVERIFY2(club.Open(err), qPrintable(err));
    const QString moved = QStringLiteral(" i Системное время сдвинулось на ");
    const auto unpin = qScopeGuard([&club] { Pin(club.Readings, false); });
    qsizetype carries = 0;
    for (qsizetype run = 0; run < runs.size(); ++run) {
        const FaultRun &step = runs[run];
        const QString where = QStringLiteral("run %1: ").arg(run);
        QVERIFY2(club.Run(step.Offset, err), qPrintable(err));
        const QString wrong = club.Wrong();
        QVERIFY2(wrong.isEmpty(), qPrintable(where + wrong));
        carries += step.Carried.isEmpty() ? 0 : 1;
        QCOMPARE(club.Log().count(moved), carries);
        QVERIFY(step.Carried.isEmpty() || club.Log().contains(moved + step.Carried + QStringLiteral(" с: ")));
        if (step.Pin) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(club.Readings), MoveNoticedMs);
            if (!Pin(club.Readings, true)) {
                QSKIP("chattr +i needs root and a file system that takes it");
            }
        }
        QFile file(club.Readings);
        const QByteArray kept = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (step.LiveOffset != step.Offset) {
            SetOffset(club.OffsetFile, step.LiveOffset);
            ++carries;
            QTRY_COMPARE_WITH_TIMEOUT(club.Log().count(moved), carries, MoveNoticedMs);
        }
        if (step.End == Ending::DiskFull) {
            QVERIFY(disk->Fill());
        }
        if (step.End == Ending::Clean) {
            QVERIFY2(club.Stop(err), qPrintable(where + err));
            continue;
        }
        if (step.End == Ending::DiskFull) {
            club.Program->Terminate();
        } else {
            ::kill(pid_t(club.Program->ProcessId()), SIGKILL);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!club.Program->IsRunning(), ProgramProcess::KillWaitMs);
        if (step.End == Ending::DiskFull) {
            disk->Free();
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(kept) == kept.size());
        }
    }
}

// Another boot, and the clock an hour on while stopped: nothing can be carried, the computer whose
// seance now seems over is rebooted as before, and the main log says which seance and its paid end
// once, however often the computer is rebooted for it.
void TestClockMoves::anotherBootAndAMoveForwardIsSaid()
{
    Club club(10);
    QString err;
    QVERIFY2(club.Open(err), qPrintable(err));
    QVERIFY2(club.Run(0, err), qPrintable(err));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(club.Readings), MoveNoticedMs);
    QVERIFY2(club.Stop(err), qPrintable(err));
    // The readings as another boot left them.
    auto kept = LoadClockReadings(club.Readings, err);
    QVERIFY2(kept, qPrintable(err));
    kept->BootId = QStringLiteral("another-boot");
    QVERIFY2(StoreClockReadings(club.Readings, *kept, err), qPrintable(err));
    QVERIFY2(club.Run(3600, err), qPrintable(err));
    QTRY_VERIFY_WITH_TIMEOUT(Reboots(club.Sim) >= 2, MoveNoticedMs);
    QVERIFY2(club.Stop(err), qPrintable(err));
    QVERIFY(!club.Log().contains(QStringLiteral("Системное время сдвинулось")));
    QCOMPARE(
        club.Log().count(QStringLiteral(" i Компьютер №1 перезагружен: его сеанс %1 оплачен до ").arg(club.Seance)),
        1);
}

QTEST_MAIN(TestClockMoves)
#include "tst_clockmoves.moc"
