// How fast the data folder grows, for an administrator to plan for: a club's hour compressed into
// minutes on the program's own code, run with "-log". Simulated computers (bench/loaddriver.h) browse
// through the relay to tinyproxy and the test origin while their seances run; the seances are written
// one after another as the add-seance dialog writes them. The growth of the database (by table), the
// main log and "ProxyLog/" is divided by what was written and worked out for an hour at a busy club's
// rates (by default a soak with 200 computers) beside this run's. Every byte through the relay is
// counted against the seances' records. With "fill" the disk is full from 40% to 70% of the run: the
// seances that end meanwhile must still hold what went through, and the main log tells what it lost.
// Usage: bench_growth [reduced] [fill] [seances an hour] [URL rows an hour]
#include "benchhelpers.h"
#include "clock.h"
#include "connection.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/lookupindexes.h"
#include "core/mainlog.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/settingsstore.h"
#include "core/window/mainform.h"
#include "core/window/mainframe.h"
#include "coredatabase.h"
#include "datafolder.h"
#include "filesizelimit.h"
#include "loaddriver.h"
#include "localservice.h"
#include "proxy/proxy.h"
#include "seances/computersframe.h"
#include "seances/dialogsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr int FirstClient = 2;
constexpr double Kilobyte = 1024;
constexpr double Megabyte = 1024 * 1024;
constexpr double SecondsPerHour = 3600;
// A busy club's hour by default: a soak with 200 computers.
constexpr double DefaultSeancesAnHour = 3445;
constexpr double DefaultUrlRowsAnHour = 28721;
constexpr int SeanceSum = 50;
constexpr int SchedulePeriodMs = 200;
constexpr int PageTimeoutMs = 20000;
constexpr int SettleTimeoutMs = 60000;

struct Sizes
{
    int Computers = 20;
    int RunSeconds = 180;
    int SeanceSeconds = 45;
    int GapSeconds = 5;
    // The pause of a browser between two pages, at most.
    int PauseMs = 400;
};

const Sizes Full;
const Sizes Reduced{.Computers = 8, .RunSeconds = 25, .SeanceSeconds = 10, .GapSeconds = 2, .PauseMs = 400};

QString ClientAddress(int Number)
{
    return LoadDriver::ClientIP(FirstClient, Number - 1);
}

// A computer's last seance written: its browser browses inside it.
struct Seat
{
    QDateTime Begin;
    QDateTime End;
};

// What the browsers asked for and got; bytes of the requests let through (their answers began) and
// of the answers.
struct Pages
{
    qint64 Asked = 0;
    qint64 Answered = 0;
    qint64 Sent = 0;
    qint64 Received = 0;
};

// A computer's browser: pages of a few to a few hundred kilobytes through the relay from the
// computer's address while its seance runs (none cut by the end), then one more that is refused.
// Counts the bytes that went through both ways.
class Browser final : public QObject
{
public:
    Browser(int Number, quint16 RelayPort, quint16 OriginPort, int PauseMs, const Seat &Seat, Pages &Counts)
        : m_address(ClientAddress(Number))
        , m_relayPort(RelayPort)
        , m_originPort(OriginPort)
        , m_pauseMs(PauseMs)
        , m_seat(Seat)
        , m_counts(Counts)
        , m_random(quint32(Number))
    {
    }

    void Stop()
    {
        m_stopping = true;
    }

    bool Idle() const
    {
        return !m_socket;
    }

    void Next()
    {
        if (m_stopping) {
            return;
        }
        const QDateTime now = Clock::Now();
        const bool running = m_seat.Begin.isValid() && now >= m_seat.Begin.addMSecs(TileTakesMs)
                             && now < m_seat.End.addMSecs(-StopBeforeEndMs);
        const bool late = m_seat.End.isValid() && m_lateAfter != m_seat.End && now >= m_seat.End.addMSecs(TileTakesMs);
        if (!running && !late) {
            QTimer::singleShot(WatchMs, this, &Browser::Next);
            return;
        }
        if (late) {
            m_lateAfter = m_seat.End;
        }
        Page();
    }

private:
    void Page()
    {
        ++m_counts.Asked;
        // From 2 KB to 500 KB, as many small pages as large ones on a log scale.
        const qint64 size = qint64(2048 * std::pow(250.0, m_random.generateDouble()));
        const QByteArray url = QStringLiteral("http://127.0.0.1:%1/size/%2?page=%3&ref=club&session=%4")
                                   .arg(m_originPort)
                                   .arg(size)
                                   .arg(++m_page)
                                   .arg(m_random.generate64(), 16, 16, QLatin1Char('0'))
                                   .toLatin1();
        m_request = "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_originPort)
                    + "\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)\r\nAccept: */*\r\n"
                      "Connection: close\r\n\r\n";
        m_head.clear();
        m_received = 0;
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, [this] { m_socket->write(m_request); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray data = m_socket->readAll();
            m_received += data.size();
            if (m_head.size() < HeadBytes) {
                m_head += data.left(HeadBytes);
            }
        });
        connect(m_socket, &QTcpSocket::disconnected, this, &Browser::Done);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &Browser::Done);
        m_socket->bind(QHostAddress(m_address));
        m_socket->connectToHost(QHostAddress::LocalHost, m_relayPort);
        QTimer::singleShot(PageTimeoutMs, m_socket, &QTcpSocket::abort);
    }

    void Done()
    {
        if (!m_socket) {
            return;
        }
        m_counts.Answered += m_head.startsWith("HTTP/1.0 200") || m_head.startsWith("HTTP/1.1 200") ? 1 : 0;
        // A request refused before it went on is counted by no one.
        if (m_received > 0) {
            m_counts.Sent += m_request.size();
            m_counts.Received += m_received;
        }
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
        QTimer::singleShot(int(m_random.bounded(m_pauseMs + 1)), this, &Browser::Next);
    }

    static constexpr int TileTakesMs = 1500;
    static constexpr int StopBeforeEndMs = 1000;
    static constexpr int WatchMs = 100;
    static constexpr int HeadBytes = 16;

    QString m_address;
    quint16 m_relayPort;
    quint16 m_originPort;
    int m_pauseMs;
    const Seat &m_seat;
    Pages &m_counts;
    qint64 m_page = 0;
    QDateTime m_lateAfter;
    QRandomGenerator m_random;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
    QByteArray m_head;
    qint64 m_received = 0;
    bool m_stopping = false;
};

// A statement of the benchmark's own, positioned on its first row; a failure ends the benchmark.
QSqlQuery Select(const QString &Sql, const QVariantList &Values = {})
{
    QSqlQuery query = Rollstrake::Connection::Current()->NewQuery();
    query.prepare(Sql);
    for (const QVariant &value : Values) {
        query.addBindValue(value);
    }
    if (!query.exec() || !query.next()) {
        qFatal("%s: %s", qPrintable(Sql), qPrintable(query.lastError().text()));
    }
    return query;
}

// Bytes the database's pages take, by table, its indexes counted with it.
std::map<QString, qint64> TableBytes()
{
    std::map<QString, qint64> bytes;
    QSqlQuery query = Select(QStringLiteral("SELECT s.tbl_name, SUM(d.pgsize) FROM dbstat d JOIN sqlite_master s ON "
                                            "s.name = d.name GROUP BY s.tbl_name"));
    do {
        bytes[query.value(0).toString()] = query.value(1).toLongLong();
    } while (query.next());
    return bytes;
}

// The lines of a text file that hold Text.
QStringList LinesWith(const QString &Path, const QString &Text)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")).filter(Text);
}

// The bytes of the files of a folder and their number.
std::pair<qint64, int> FolderBytes(const QString &Path)
{
    qint64 bytes = 0;
    int files = 0;
    for (const QFileInfo &file : QDir(Path).entryInfoList(QDir::Files)) {
        bytes += file.size();
        ++files;
    }
    return {bytes, files};
}

// The add-seance dialog's writes for one computer: the seance, its payment in cash and its history
// line, in one transaction.
bool WriteSeance(qint32 Num, qint32 Desktop, qint32 Rate, const QDateTime &Begin, int Seconds, QString &ErrString)
{
    Rollstrake::Transaction transaction;
    if (!transaction.Begin(ErrString)) {
        return false;
    }
    const QDateTime end = Begin.addSecs(Seconds);
    const auto seance = SeanceDialogs::AddSeanceRecord(Num, Desktop, Rate, Begin, {end, 1}, ErrString);
    qint32 cardPart = 0;
    return seance && PaySeance(seance->Code(), 0, Begin, 0, SeanceSum, cardPart, ErrString)
           && AddHistory(Num,
                         SeanceAddedHistoryText(SeanceStartKind::DaySeance,
                                                Begin,
                                                end,
                                                1,
                                                GetDesktopName(Desktop),
                                                GetRateName(Rate),
                                                SeanceSum,
                                                cardPart),
                         ErrString)
           && transaction.Commit(ErrString);
}

double Each(qint64 Bytes, qint64 Count)
{
    return Count > 0 ? double(Bytes) / double(Count) : 0;
}

// Every seance ends within its alarm time, and the alarm's raising of the window is more than the
// offscreen platform does: its warning is dropped, any other is printed.
void PrintMessage(QtMsgType Type, const QMessageLogContext &, const QString &Text)
{
    if (Type != QtWarningMsg || !Text.startsWith(QStringLiteral("This plugin does not support"))) {
        std::fprintf(stderr, "%s\n", qPrintable(Text));
    }
}

void Fail(const QString &Text)
{
    std::fprintf(stderr, "bench_growth: %s\n", qPrintable(Text));
    std::exit(1);
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(&PrintMessage);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool reduced = args.removeAll(QStringLiteral("reduced")) > 0;
    const bool fill = args.removeAll(QStringLiteral("fill")) > 0;
    // A write past the size limit fails, as on a full disk, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const Sizes sizes = reduced ? Reduced : Full;
    const double seancesAnHour = args.size() > 0 ? args.at(0).toDouble() : DefaultSeancesAnHour;
    const double urlRowsAnHour = args.size() > 1 ? args.at(1).toDouble() : DefaultUrlRowsAnHour;

    QString err;
    const auto origin = LocalService::StartOrigin(err);
    const auto tinyproxy = origin ? LocalService::StartTinyProxy(origin->Port(), err) : nullptr;
    if (!tinyproxy) {
        Fail(err);
    }
    CoreDatabase database;
    if (!database.StartAsProgram(err)) {
        Fail(err);
    }
    EnsureLookupIndexes();
    SetLoggingEnabled(true);
    const qint32 desktop =
        database.Add(QStringLiteral("Desktops"),
                     {{QStringLiteral("Name"), QStringLiteral("Интернет")}, {QStringLiteral("IsInternet"), 1}});
    const qint32 rate = database.AddRate(QStringLiteral("Дневной"), 0, 60);
    for (int number = 1; number <= sizes.Computers; ++number) {
        database.Add(QStringLiteral("Computers"),
                     {{QStringLiteral("Num"), number}, {QStringLiteral("IP"), ClientAddress(number)}});
    }
    GetComputerCode(0, true);
    const quint16 port = LocalService::FreePort();
    const quint16 relayPort = LocalService::FreePort();
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("1"));
    SetConfigValue(QStringLiteral("ProxyPort"), QString::number(relayPort));
    SetConfigValue(QStringLiteral("OuterProxyIP"), QStringLiteral("127.0.0.1"));
    SetConfigValue(QStringLiteral("OuterProxyPort"), QString::number(tinyproxy->Port()));
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));

    LoadDriver driver(FirstClient, sizes.Computers);
    if (!driver.Start(port, err)) {
        Fail(err);
    }
    MainForm window;
    if (!window.Load(port, QHostAddress(QStringLiteral("127.0.0.1"))) || !window.Relay()->IsActive()) {
        Fail(QStringLiteral("the relay did not start"));
    }
    window.show();
    if (!QTest::qWaitFor([&] { return window.Computers()->Panel()->ComputerControlExists(sizes.Computers); })) {
        Fail(QStringLiteral("the computers' tiles did not come"));
    }

    const QString mainLog = DataFolder::FilePath(QStringLiteral("qmmain.log"));
    const QString proxyLogs = DataFolder::FilePath(QStringLiteral("ProxyLog"));
    const QString databaseFile = Rollstrake::Connection::Current()->Database().databaseName();
    const auto tablesBefore = TableBytes();
    const qint64 mainLogBefore = QFileInfo(mainLog).size();
    const qint64 databaseBefore = QFileInfo(databaseFile).size();

    // Each computer's seances one after another, the first ones spread over a gap's time. A seance
    // that the full disk refuses is written at a later turn, as an operator would try again.
    std::vector<Seat> seats(size_t(sizes.Computers));
    std::vector<QDateTime> nextSeance;
    for (int number = 1; number <= sizes.Computers; ++number) {
        nextSeance.push_back(Clock::Now().addMSecs(qint64(number - 1) * sizes.GapSeconds * 1000 / sizes.Computers));
    }
    qint64 seances = 0;
    qint64 refusedSeances = 0;
    std::optional<FileSizeLimit> full;
    std::pair<QDateTime, QDateTime> fillTimes;
    QTimer schedule;
    schedule.setInterval(SchedulePeriodMs);
    QObject::connect(&schedule, &QTimer::timeout, [&] {
        const QDateTime now = Clock::Now();
        for (int number = 1; number <= sizes.Computers; ++number) {
            QDateTime &next = nextSeance[size_t(number - 1)];
            if (now < next) {
                continue;
            }
            QString error;
            if (!WriteSeance(number, desktop, rate, now, sizes.SeanceSeconds, error)) {
                if (!full) {
                    Fail(error);
                }
                ++refusedSeances;
                continue;
            }
            ++seances;
            seats[size_t(number - 1)] = {now, now.addSecs(sizes.SeanceSeconds)};
            next = now.addSecs(sizes.SeanceSeconds + sizes.GapSeconds);
        }
    });
    schedule.start();
    if (fill) {
        QTimer::singleShot(sizes.RunSeconds * 400, [&] {
            full.emplace(0);
            fillTimes.first = Clock::Now();
        });
        QTimer::singleShot(sizes.RunSeconds * 700, [&] {
            full.reset();
            fillTimes.second = Clock::Now();
        });
    }

    // The operator answers every box the program shows.
    QStringList boxes;
    QTimer operatorAtHand;
    operatorAtHand.setInterval(SchedulePeriodMs);
    QObject::connect(&operatorAtHand, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text().simplified();
            box->close();
        }
    });
    operatorAtHand.start();

    Pages pages;
    std::vector<std::unique_ptr<Browser>> browsers;
    for (int number = 1; number <= sizes.Computers; ++number) {
        browsers.push_back(std::make_unique<Browser>(number,
                                                     relayPort,
                                                     origin->Port(),
                                                     sizes.PauseMs,
                                                     seats[size_t(number - 1)],
                                                     pages));
        browsers.back()->Next();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(sizes.RunSeconds * 1000);
    schedule.stop();
    for (const auto &browser : browsers) {
        browser->Stop();
    }
    if (!QTest::qWaitFor(
            [&] { return std::all_of(browsers.cbegin(), browsers.cend(), [](const auto &b) { return b->Idle(); }); },
            SettleTimeoutMs)) {
        Fail(QStringLiteral("the browsers did not finish"));
    }
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    // The unload saves the running seances' counters and writes every log's exit line.
    window.ForceUnload();

    QString description;
    Rollstrake::Connection::Current()->Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), description);
    const auto tablesAfter = TableBytes();
    const auto grown = [&](const QString &Table) {
        return tablesAfter.at(Table) - tablesBefore.at(Table);
    };
    const qint64 seanceBytes =
        grown(QStringLiteral("Seances")) + grown(QStringLiteral("SeancePays")) + grown(QStringLiteral("History"));
    const qint64 urlRows = Select(QStringLiteral("SELECT COUNT(*) FROM Traffic")).value(0).toLongLong();
    const qint64 urlBytes = grown(QStringLiteral("Traffic"));
    const auto [asked, answered, sent, received] = pages;
    const QSqlQuery stored = Select(QStringLiteral("SELECT SUM(Downloaded), SUM(Uploaded) FROM Seances"));
    const qint64 downloaded = std::llround(stored.value(0).toDouble());
    const qint64 uploaded = std::llround(stored.value(1).toDouble());
    const qint64 mainLogBytes = QFileInfo(mainLog).size() - mainLogBefore;
    const auto [proxyLogBytes, proxyLogFiles] = FolderBytes(proxyLogs);
    const double perSeance = Each(seanceBytes, seances);
    const double perUrlRow = Each(urlBytes, urlRows);
    const double mainLogPerSeance = Each(mainLogBytes, seances);
    const double proxyLogPerUrlRow = Each(proxyLogBytes, urlRows);
    const double runHours = seconds / SecondsPerHour;

    std::printf("A club's hour compressed: %d computers, seances of %d s %d s apart, browsing for %.0f s, with -log\n",
                sizes.Computers,
                sizes.SeanceSeconds,
                sizes.GapSeconds,
                seconds);
    std::printf("  written: %lld seances, %lld URL rows; pages asked %lld, answered %lld\n",
                seances,
                urlRows,
                asked,
                answered);
    std::printf("  through the relay against the seances' records: downloaded %lld / %lld B, uploaded %lld / "
                "%lld B (%s)\n",
                received,
                downloaded,
                sent,
                uploaded,
                received == downloaded && sent == uploaded ? "exact" : "DIFFERENT");
    if (fill) {
        std::printf("  the disk full for %.0f s: %lld seances ended meanwhile, %lld writes of new seances refused; "
                    "URL rows stored against pages answered: %lld / %lld\n",
                    double(fillTimes.first.msecsTo(fillTimes.second)) / 1000,
                    Select(QStringLiteral("SELECT COUNT(*) FROM Seances WHERE EndDate >= ? AND EndDate < ?"),
                           {SqlDate(fillTimes.first), SqlDate(fillTimes.second)})
                        .value(0)
                        .toLongLong(),
                    refusedSeances,
                    urlRows,
                    answered);
        // The boxes by their text, a computer's number left out.
        std::map<QString, int> kinds;
        for (const QString &box : std::as_const(boxes)) {
            ++kinds[QString(box).replace(QRegularExpression(QStringLiteral("№\\d+")), QStringLiteral("№…"))];
        }
        for (const auto &[text, count] : kinds) {
            std::printf("  boxes (%d): %s\n", count, qPrintable(text));
        }
        for (const QString &line : LinesWith(mainLog, QStringLiteral("Строки лога с"))) {
            std::printf("  main log: %s\n", qPrintable(line));
        }
    }
    std::printf("  database: +%.1f KB in its file; a seance with its payment and history %.0f B, a URL row %.0f B"
                " (indexes included)\n",
                double(QFileInfo(databaseFile).size() - databaseBefore) / Kilobyte,
                perSeance,
                perUrlRow);
    std::printf("  main log: +%.1f KB, %.0f B a seance\n", double(mainLogBytes) / Kilobyte, mainLogPerSeance);
    std::printf("  ProxyLog/: %.1f MB in %d files, %.0f B a URL row\n",
                double(proxyLogBytes) / Megabyte,
                proxyLogFiles,
                proxyLogPerUrlRow);
    std::printf("  a URL row against the bytes of its URL: %.2f\n",
                perUrlRow
                    / double(QStringLiteral("http://127.0.0.1:00000/size/000000?page=000&ref=club&session="
                                            "0000000000000000")
                                 .size()));
    const auto hour = [&](const char *Name, double Seances, double UrlRows) {
        std::printf("An hour at %s (%.0f seances, %.0f URL rows): database %.1f MB, main log %.0f KB, "
                    "ProxyLog/ %.0f MB\n",
                    Name,
                    Seances,
                    UrlRows,
                    (Seances * perSeance + UrlRows * perUrlRow) / Megabyte,
                    Seances * mainLogPerSeance / Kilobyte,
                    UrlRows * proxyLogPerUrlRow / Megabyte);
    };
    hour("a busy club's rates", seancesAnHour, urlRowsAnHour);
    hour("this run's rates", double(seances) / runHours, double(urlRows) / runHours);
    return seances > 0 && urlRows > 0 && received == downloaded && sent == uploaded ? 0 : 1;
}
