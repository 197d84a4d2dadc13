// The longest hold of the event loop while the relay's Traffic rows are written: 1,000 rows behind
// one the database refuses on its own (its rows then tried one by one), against the same 1,000
// rows with none refused, on one SQLite file with the program's schema. The run is made again
// with every fsync slowed to 8 ms (a rotating disk), through the preload library built beside this
// program. The one-by-one pass should hold the loop no more than 100 ms.
// Usage: bench_trafficpass [rows]   (default 1000)
#include "benchdatabase.h"
#include "benchhelpers.h"
#include "connection.h"
#include "core/trafficlog.h"
#include "entitylib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
constexpr int DefaultRows = 1000;
constexpr double TargetMs = 100;
const char *ChildVariable = "QM_BENCH_SLOW_FSYNC_RUN";

void Execute(const QString &Statement)
{
    QString description;
    if (!Rollstrake::Connection::Current()->Execute(Statement, description)) {
        qFatal("%s: %s", qPrintable(Statement), qPrintable(description));
    }
}

// Writes Rows rows (the first refused on its own when Refused) and returns the longest time the
// event loop went without running a zero-delay timer until every row but the refused one is in.
double LongestHoldMs(qint32 Computer, int Rows, bool Refused)
{
    Execute(QStringLiteral("DELETE FROM Traffic"));
    TrafficLog log;
    const QDateTime now = QDateTime::currentDateTime();
    for (int row = 0; row < Rows + (Refused ? 1 : 0); ++row) {
        const bool refusedRow = Refused && row == 0;
        log.Add(1,
                Computer,
                now,
                QStringLiteral("http://example.org/%1/%2")
                    .arg(refusedRow ? QStringLiteral("refused") : QStringLiteral("page"))
                    .arg(row));
    }
    const qsizetype left = Refused ? 1 : 0;
    QElapsedTimer gap;
    double longest = 0;
    QTimer probe;
    QEventLoop loop;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        if (gap.isValid()) {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        }
        gap.start();
        if (log.Waiting() <= left) {
            loop.quit();
        }
    });
    probe.start(0);
    loop.exec();
    // The refused row waits its turn to be tried again; it is not the benchmark's.
    Execute(QStringLiteral("DELETE FROM Traffic"));
    return longest;
}

void Measure(int Rows, const QString &Disk)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-trafficpass-XXXXXX"));
    const auto root = StartBenchDatabase(folder);
    QString error;
    const auto computer = Rollstrake::Root::StartedRoot()->Tables()->Item(QStringLiteral("Computers"))->GetNewRecord();
    computer->DBFields()->Item(QStringLiteral("Num"))->SetValue(1);
    computer->DBFields()->Item(QStringLiteral("IP"))->SetValue(QStringLiteral("192.168.0.1"));
    if (!computer->Update(error)) {
        qFatal("%s", qPrintable(error));
    }
    Execute(QStringLiteral("CREATE TRIGGER refusal BEFORE INSERT ON Traffic WHEN NEW.URL LIKE '%/refused/%' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const double baseline = LongestHoldMs(computer->Code(), Rows, false);
    const double pass = LongestHoldMs(computer->Code(), Rows, true);
    Out() << Disk << ": longest hold of the event loop, " << Rows << " rows: " << QString::number(baseline, 'f', 1)
          << " ms with none refused, " << QString::number(pass, 'f', 1) << " ms behind one refused (ratio "
          << QString::number(baseline > 0 ? pass / baseline : 0, 'f', 2) << ", target <= " << TargetMs << " ms)"
          << Qt::endl;
    ReleaseMainLog();
    Rollstrake::Root::Shutdown();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : DefaultRows;
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        Measure(rows, QStringLiteral("fsync slowed to 8 ms"));
        return 0;
    }
    Measure(rows, QStringLiteral("the disk as it is"));
    QProcess slowed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_FSYNC_LIBRARY));
    slowed.setProcessEnvironment(environment);
    slowed.setProcessChannelMode(QProcess::ForwardedChannels);
    slowed.start(QCoreApplication::applicationFilePath(), {QString::number(rows)});
    slowed.waitForFinished(-1);
    return slowed.exitCode();
}
