// One refresh pass of the computers panel (200 computers, 150 running seances) on a database that
// holds a year of seances, against a baseline in the same run that reads the same rows with plain
// prepared queries. Prints the absolute times and their ratio.
// Usage: bench_computersframe [scale]   (scale 1 = 500,000 seances)
#include "benchdatabase.h"
#include "benchhelpers.h"
#include "clock.h"
#include "connection.h"
#include "core/computerlookups.h"
#include "core/lookupindexes.h"
#include "core/mainlog.h"
#include "datevalue.h"
#include "entitylib.h"
#include "seances/computersframe.h"
#include "seances/dbseancedata.h"
#include "seances/tilefeedback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace
{
constexpr int Computers = 200;
constexpr int Running = 150;
constexpr int Rounds = 5;
const QDateTime Now = DateValue::Make(2026, 3, 2, 15, 0, 0);

double Measure(const std::function<void()> &work, int runs = 3)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Computers 1..200, one desktop with the internet, one rate, a year of finished seances spread over
// the computers and a running seance on computers 1..150.
void Populate(qint64 seances)
{
    QSqlDatabase database = Rollstrake::Connection::Current()->Database();
    database.transaction();
    QSqlQuery query(database);
    query.prepare(QStringLiteral("INSERT INTO Computers (Num, IP, Name) VALUES (?,?,?)"));
    for (int num = 1; num <= Computers; ++num) {
        query.addBindValue(num);
        query.addBindValue(QStringLiteral("10.0.%1.%2").arg(num / 256).arg(num % 256));
        query.addBindValue(QString());
        Exec(query);
    }
    Exec(query = QSqlQuery(QStringLiteral("INSERT INTO Desktops (Name, IsInternet) VALUES ('Сеть', 1)"), database));
    query.prepare(
        QStringLiteral("INSERT INTO Rates (Name, IsNight, DaysOfWeek, PriceForHour) VALUES ('День', 0, 254, 60)"));
    Exec(query);
    query.prepare(QStringLiteral("INSERT INTO Seances (Computer, Desktop, BeginDate, Rate, Duration, EndDate, "
                                 "Downloaded, Uploaded) VALUES (?,1,?,1,60,?,0,0)"));
    const QDateTime yearAgo = Now.addDays(-365);
    const qint64 spacing = 365LL * 24 * 3600 * Computers / qMax<qint64>(1, seances);
    for (qint64 row = 0; row < seances; ++row) {
        const QDateTime begin = yearAgo.addSecs(row / Computers * spacing);
        query.addBindValue(1 + row % Computers);
        query.addBindValue(SqlDate(begin));
        query.addBindValue(SqlDate(begin.addSecs(3600)));
        Exec(query);
    }
    for (int num = 1; num <= Running; ++num) {
        query.addBindValue(num);
        query.addBindValue(SqlDate(Now.addSecs(-1800)));
        query.addBindValue(SqlDate(Now.addSecs(3600)));
        Exec(query);
    }
    database.commit();
}

// The same rows a pass reads for one computer: the computer, its running seance with that seance's
// rate, tonight's reserve and the settings the tile and the night state read (for every computer,
// or, as the program's settings store does now that it keeps them, once for the pass).
void BaselinePass(bool SettingsPerComputer)
{
    QSqlDatabase database = Rollstrake::Connection::Current()->Database();
    QSqlQuery computer(database), running(database), rate(database), reserve(database), config(database);
    for (QSqlQuery *query : {&computer, &running, &rate, &reserve, &config}) {
        query->setForwardOnly(true);
    }
    computer.prepare(QStringLiteral("SELECT * FROM Computers WHERE Code=?"));
    running.prepare(QStringLiteral("SELECT * FROM Seances WHERE Computer=? AND BeginDate<=? AND EndDate>=?"));
    rate.prepare(QStringLiteral("SELECT * FROM Rates WHERE Code=?"));
    reserve.prepare(QStringLiteral("SELECT * FROM NightReserves WHERE NightDate=? AND Computer=?"));
    config.prepare(QStringLiteral("SELECT * FROM Config WHERE FieldName=?"));
    const auto readAll = [](QSqlQuery &query) {
        Exec(query);
        while (query.next()) {
            for (int column = 0; column < 8; ++column) {
                query.value(column);
            }
        }
    };
    const QString now = SqlDate(Now);
    for (int num = 1; num <= Computers; ++num) {
        computer.addBindValue(num);
        readAll(computer);
        running.addBindValue(num);
        running.addBindValue(now);
        running.addBindValue(now);
        Exec(running);
        if (running.next()) {
            for (int column = 0; column < 8; ++column) {
                running.value(column);
            }
            rate.addBindValue(running.value(QStringLiteral("Rate")));
            readAll(rate);
        }
        reserve.addBindValue(QStringLiteral("2026-03-02"));
        reserve.addBindValue(num);
        readAll(reserve);
        if (!SettingsPerComputer && num > 1) {
            continue;
        }
        for (const char *name : {"SeanceAlarmTime", "NightBeginTime", "NightEndTime", "NightReserveExpirationPeriod"}) {
            config.addBindValue(QString::fromLatin1(name));
            readAll(config);
        }
    }
}

class QuietFeedback final : public TileFeedback
{
public:
    void Beep(int) override {}

    void BringMainWindowForward() override {}

    void LogError(const QString &) override {}

    void LogInformation(const QString &) override {}

    void ShowError(const QString &) override {}
};
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const double scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 1.0;
    const qint64 seances = qMax<qint64>(Computers, qint64(500000 * scale));
    QTemporaryDir folder;
    auto root = StartBenchDatabase(folder);
    Populate(seances);
    // As the program does at start; on rows written before, the first start pays a one-time build.
    QElapsedTimer indexing;
    indexing.start();
    EnsureLookupIndexes();
    const double indexingMs = indexing.nsecsElapsed() / 1e6;
    GetComputerCode(0, true);
    Clock::SetNow(Now);
    Out() << "Computers " << Computers << ", running seances " << Running << ", seances " << seances + Running
          << Qt::endl;
    Out() << QStringLiteral("lookup indexes built once over the existing rows: %1 ms").arg(indexingMs, 0, 'f', 1)
          << Qt::endl;

    DbSeanceData data;
    QuietFeedback feedback;
    ComputersFrame frame(data, feedback);
    QObject::connect(&frame, &ComputersFrame::QueryUserState, &frame, [](QString &, qint32 &state) { state = 0; });
    QObject::connect(&frame,
                     &ComputersFrame::BeginSeance,
                     &frame,
                     [](qint32 &, SeanceData::Seance &, bool &, bool &result) { result = true; });
    frame.resize(1200, 800);
    frame.LoadSettings();

    // Rounds taken in turn, the best of each kept: other work on the machine slows one round.
    double pass = 1e300;
    double baseline = 1e300;
    double settingsOnce = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        pass = qMin(pass, Measure([&] { frame.RefreshAll(); }, 1));
        baseline = qMin(baseline, Measure([] { BaselinePass(true); }, 1));
        settingsOnce = qMin(settingsOnce, Measure([] { BaselinePass(false); }, 1));
    }
    Out() << QStringLiteral("refresh pass %1 ms, baseline %2 ms, ratio %3 (target at most 1.5, and well under 3000 ms)")
                 .arg(pass, 0, 'f', 1)
                 .arg(baseline, 0, 'f', 1)
                 .arg(pass / baseline, 0, 'f', 2)
          << Qt::endl;
    Out() << QStringLiteral("  against a baseline that reads the settings once a pass (%1 ms): ratio %2")
                 .arg(settingsOnce, 0, 'f', 1)
                 .arg(pass / settingsOnce, 0, 'f', 2)
          << Qt::endl;
    ReleaseMainLog();
    return 0;
}
