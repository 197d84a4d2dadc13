#include "clientsim.h"
#include "clock.h"
#include "core/clientprotocol.h"
#include "core/clientrequests.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/mainlog.h"
#include "core/widgets/messagebox.h"
#include "core/window/mainform.h"
#include "core/window/mainframe.h"
#include "coredatabase.h"
#include "dbforwarder.h"
#include "mainlogtext.h"
#include "packetframing.h"
#include "proxy/proxy.h"
#include "rawsockets.h"
#include "seances/computercontrol.h"
#include "seances/computersframe.h"
#include "socketctl.h"
#include "testnetwork.h"
#include "testview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <thread>

// A client computer that accepts the server's connection and never answers.
QString SilentIP(int Offset)
{
    return TestNetwork::ClientIP(2 + Offset);
}

class SilentClient
{
public:
    bool Listen(const QString &Address, quint16 Port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
            }
        });
        return m_server.listen(QHostAddress(Address), Port);
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

// A club computer on a thread of its own, from its own address on a blocking socket: state reports
// one after another, each once the one before is answered (on a new connection when the program
// closes one), until stopped. Knows the longest wait for a whole answer.
class Reporter
{
public:
    static constexpr int ReadSeconds = 10;

    Reporter(const QString &From, quint16 Port)
        : m_thread([this, From, Port] { Run(From, Port); })
    {
    }

    ~Reporter()
    {
        m_stopping = true;
        m_thread.join();
    }

    // Asks it to stop after the report under way, which the program answers from its event loop;
    // true once it has stopped.
    bool Stop()
    {
        m_stopping = true;
        return m_stopped;
    }

    // The longest wait since the last call, in milliseconds.
    qint64 TakeLongestMs()
    {
        return m_longestNs.exchange(0) / 1000000;
    }

    std::atomic<int> Answered = 0;
    std::atomic<int> Failed = 0;

private:
    static QByteArray Frame(Pelloxan::enPacketDirection Direction)
    {
        Pelloxan::MessagePack pack;
        pack.SetPacketDirection(Direction);
        pack.SetCode(1);
        pack.SetHeader(30);
        pack.SetMessage(QStringLiteral("0"));
        return Pelloxan::PacketFraming::ToPacketString(pack);
    }

    static int Connect(const QString &From, quint16 Port)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout{ReadSeconds, 0};
        const sockaddr_in local = SocketAddress(From, 0);
        const sockaddr_in remote = SocketAddress(QStringLiteral("127.0.0.1"), Port);
        if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0
            || ::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
            || ::connect(socket, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
            ::close(socket);
            return -1;
        }
        return socket;
    }

    void Run(const QString &From, quint16 Port)
    {
        const QByteArray report = Frame(Pelloxan::pdRequest);
        const QByteArray answer = Frame(Pelloxan::pdAnswer);
        int socket = -1;
        while (!m_stopping) {
            if (socket < 0 && (socket = Connect(From, Port)) < 0) {
                ++Failed;
                break;
            }
            const qint64 sent = SteadyNowNs();
            QByteArray received;
            bool timedOut = false;
            if (::send(socket, report.constData(), size_t(report.size()), MSG_NOSIGNAL) == report.size()) {
                char buffer[256];
                while (received.size() < answer.size()) {
                    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
                    if (got <= 0) {
                        timedOut = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                        break;
                    }
                    received.append(buffer, got);
                }
            }
            m_longestNs = qMax<qint64>(m_longestNs, SteadyNowNs() - sent);
            if (received == answer) {
                ++Answered;
                continue;
            }
            // A connection the program closed takes the next report on a new one; no answer, or half
            // of one, is a failure.
            Failed += timedOut || !received.isEmpty() ? 1 : 0;
            ::close(socket);
            socket = -1;
        }
        if (socket >= 0) {
            ::close(socket);
        }
        m_stopped = true;
    }

    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_stopped = false;
    std::atomic<qint64> m_longestNs = 0;
    std::thread m_thread;
};

// What the window looked like when a close was asked for in the middle of a dialog.
struct CloseDuringDialog
{
    int Dialogs = 0;
    bool Closed = true;
    bool Closing = false;
    bool TimerActive = false;
};

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstViewAndWindow();
    void functionKeysSwitchViews();
    void databaseAwayKeepsTheView();
    void databaseHostAwayKeepsTheClientPortAnswering_data();
    void databaseHostAwayKeepsTheClientPortAnswering();
    void refusedChangeKeepsTheTab();
    void applyButtonAndF10();
    void refusedCloseKeepsRunning();
    void closeWaitsForTheRunningDialog();
    void refusalDuringTheRetryResumesNormalRunning();
    void trafficIsSavedAtTheEnd_data();
    void trafficIsSavedAtTheEnd();
    void addedComputerIsShownFree();
    void relayPortHeldAtStart();
    void screenshot();

private:
    // On Port, or on a free one.
    bool LoadWindow(quint16 Port = 0);
    CloseDuringDialog CloseInsideDialog(const QString &IP);

    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<MainForm> m_window;
    TestView *m_desktops = nullptr;
    QTemporaryDir m_config;
};

void TestMainForm::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void TestMainForm::init()
{
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->Start(err), qPrintable(err));
    QVERIFY(InitMainLog());
    m_window = std::make_unique<MainForm>();
    m_desktops = new TestView;
    m_window->AddModeView(QStringLiteral("DesktopFrame"),
                          QStringLiteral("F3: Рабочие столы"),
                          QStringLiteral("Рабочие столы"),
                          MainForm::ToolBarImage(QStringLiteral("Desktops")),
                          Qt::Key_F3,
                          m_desktops);
    QVERIFY(LoadWindow());
}

void TestMainForm::cleanup()
{
    if (m_window && !m_window->IsUnloaded()) {
        m_window->ForceUnload();
    }
    m_window.reset();
    MessageBox::TakeRecords();
    m_db.reset();
}

bool TestMainForm::LoadWindow(quint16 Port)
{
    m_window->Control()->SetAnswerTimeout(1);
    if (!m_window->Load(Port != 0 ? Port : TestNetwork::FreeServerPort(), QHostAddress(QStringLiteral("127.0.0.1")))) {
        return false;
    }
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void TestMainForm::firstViewAndWindow()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillmarsh"));
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
    const auto *tabs = m_window->findChild<QTabBar *>(QStringLiteral("MainTab"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("F2: Главный "));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Основной режим"));
    QCOMPARE(m_window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("Основной режим"));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("MainFrame"))->isVisible());
    QVERIFY(!m_desktops->isVisible());
    QCOMPARE(m_window->minimumSize(), QSize(600, 322));
    QVERIFY(!m_window->findChild<QPushButton *>(QStringLiteral("ApplyButton"))->isEnabled());
    QVERIFY(m_window->StatusCheckInterval()->isActive());
    // The status bar says that the database is away until it is back, with the driver's text as its tip.
    auto *database = m_window->findChild<QLabel *>(QStringLiteral("DatabaseState"));
    QVERIFY(!database->isVisible());
    emit DatabaseLink::Instance().Changed(true, QStringLiteral("server closed the connection"));
    QVERIFY(database->isVisible());
    QCOMPARE(database->text(), QStringLiteral("Нет соединения с базой данных"));
    QCOMPARE(database->toolTip(), QStringLiteral("server closed the connection"));
    emit DatabaseLink::Instance().Changed(false, QString());
    QVERIFY(!database->isVisible());
    QCOMPARE(m_window->StatusCheckInterval()->interval(), 60000);
    QVERIFY(!m_window->ShutdownTimer()->isActive());
}

void TestMainForm::functionKeysSwitchViews()
{
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("DesktopFrame"));
    QCOMPARE(m_desktops->Loads, 1);
    QVERIFY(m_desktops->isVisible());
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("MainFrame"))->isVisible());
    QCOMPARE(m_window->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("Рабочие столы"));
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
    QVERIFY(m_window->ShowModeFrame(QStringLiteral("DesktopFrame")));
    QCOMPARE(m_desktops->Loads, 2);
    QVERIFY(!m_window->ShowModeFrame(QStringLiteral("StatisticFrame")));
}

// While the database server is stopped, a view is neither left nor saved, nor another one loaded:
// one box each says why. Once it is back, the change is saved and the tab changes.
void TestMainForm::databaseAwayKeepsTheView()
{
    if (!TestDatabase::IsOdbc()) {
        QSKIP("an embedded database file is never away");
    }
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    m_desktops->HasChanges = true;
    TestDatabase::ServerRestart restart;
    QString err;
    QVERIFY2(TestDatabase::StopServer(QStringLiteral("fast"), err), qPrintable(err));
    restart.Stopped = true;
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QVERIFY(!m_window->ApplyChanges());
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("DesktopFrame"));
    QCOMPARE(m_desktops->Saves, 0);
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 2);
    for (const auto &box : boxes) {
        QVERIFY2(box.Text.startsWith(DatabaseLink::AwayText(QString())), qPrintable(box.Text));
    }
    QVERIFY2(TestDatabase::StartServer(err), qPrintable(err));
    restart.Stopped = false;
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
    QCOMPARE(m_desktops->Saves, 1);
    QCOMPARE(MessageBox::TakeRecords().size(), 0);
}

void TestMainForm::databaseHostAwayKeepsTheClientPortAnswering_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("reset");
    QTest::newRow("a silent host") << true << true;
    QTest::newRow("a host that resets") << false << true;
    QTest::newRow("a host silent on an established connection") << true << false;
}

// The database's host goes away under the running window, silent or resetting: state reports are
// answered within a second throughout, an operator's action gets the away box at once, and the
// connection comes back with the host.
void TestMainForm::databaseHostAwayKeepsTheClientPortAnswering()
{
    QFETCH(bool, silent);
    QFETCH(bool, reset);
    if (!TestDatabase::IsOdbc()) {
        QSKIP("an embedded database file has no host");
    }
    // This test's window works through the forwarder.
    m_window->ForceUnload();
    m_window.reset();
    m_db.reset();
    DbForwarder forwarder;
    QString err;
    QVERIFY2(forwarder.IsReady(err), qPrintable(err));
    const QByteArray runIni = qgetenv("ODBCINI");
    const auto restoreIni = qScopeGuard([&runIni] { qputenv("ODBCINI", runIni); });
    m_db = std::make_unique<CoreDatabase>();
    const QString source = forwarder.DataSource(m_db->FolderPath(), err);
    QVERIFY2(!source.isEmpty(), qPrintable(err));
    QVERIFY2(m_db->StartOn(source, err), qPrintable(err));
    QVERIFY(InitMainLog());
    const QString club = TestNetwork::ClientIP(1);
    m_db->Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), club}});
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
    GetComputerCode(0, true);
    m_window = std::make_unique<MainForm>();
    QVERIFY(LoadWindow());
    DatabaseLink::Watch();
    Reporter reporter(club, quint16(m_window->Control()->GetListenerPort()));
    QTRY_VERIFY(reporter.Answered > 0);
    if (reset) {
        forwarder.SetMode(DbForwarder::Mode::Reset);
    }
    forwarder.SetMode(silent ? DbForwarder::Mode::Silent : DbForwarder::Mode::Reset);
    const int before = forwarder.Accepted();
    QTRY_VERIFY(Rollstrake::Root::IsConnectionLost());
    qint64 longest[4] = {reporter.TakeLongestMs()};
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QVERIFY(!DatabaseLink::ForOperator());
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().Text.startsWith(DatabaseLink::AwayText(QString())), qPrintable(boxes.first().Text));
    // The report held up by the action has its answer, and one more after it.
    const int aroundAction = reporter.Answered;
    QTRY_VERIFY(reporter.Answered > aroundAction + 1);
    longest[1] = reporter.TakeLongestMs();
    // Tries of the back-off reach the host and get nothing.
    QTRY_VERIFY_WITH_TIMEOUT(forwarder.Accepted() >= before + 3, 60000);
    QVERIFY(Rollstrake::Root::IsConnectionLost());
    longest[2] = reporter.TakeLongestMs();
    forwarder.SetMode(DbForwarder::Mode::Pass);
    QTRY_VERIFY_WITH_TIMEOUT(!Rollstrake::Root::IsConnectionLost(), 60000);
    const int answered = reporter.Answered;
    QTRY_VERIFY(reporter.Answered > answered);
    QTRY_VERIFY(reporter.Stop());
    longest[3] = reporter.TakeLongestMs();
    qInfo("%d state reports answered; the longest wait %lld ms as the connection was lost, %lld ms around an "
          "operator's action, %lld ms through %d logins that tried the host, %lld ms as it came back",
          reporter.Answered.load(),
          longest[0],
          longest[1],
          longest[2],
          forwarder.Accepted() - before,
          longest[3]);
    QCOMPARE(reporter.Failed.load(), 0);
    // A window held up by a login waits out its time-out, 3 s at the least; the figures above tell
    // how far within a second the answers stay, which a loaded machine may stretch.
    for (qint64 wait : longest) {
        QVERIFY2(wait < 2500, qPrintable(QString::number(wait)));
    }
    const QStringList log = MainLogEntries();
    QCOMPARE(log.filter(QStringLiteral("! Потеряно соединение с базой данных: ")).size(), 1);
    QVERIFY(log.contains(QStringLiteral("i Соединение с базой данных восстановлено")));
    // The state reports the outage refused are said as it began and as it ended, with their count,
    // not one entry each.
    const QRegularExpression refused(QStringLiteral("^! (SetComputerState|CheckClientSettings): "));
    QCOMPARE(log.filter(refused).size(), 1);
    const QStringList ended = log.filter(QRegularExpression(
        QStringLiteral("^i Состояние компьютеров снова читается из базы данных; не обработано за время сбоя: \\d+$")));
    QCOMPARE(ended.size(), 1);
}

void TestMainForm::refusedChangeKeepsTheTab()
{
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    m_desktops->HasChanges = true;
    m_desktops->Valid = false;
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("DesktopFrame"));
    auto *tabs = m_window->findChild<QTabBar *>(QStringLiteral("MainTab"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(m_desktops->Saves, 2);
    m_desktops->Valid = true;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
    QCOMPARE(m_desktops->Saves, 3);
}

void TestMainForm::applyButtonAndF10()
{
    auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("ApplyButton"));
    QCOMPARE(apply->text(), QStringLiteral("Сохранить изменения (F10)"));
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    m_desktops->HasChanges = true;
    QTest::keyClick(m_window.get(), Qt::Key_F10);
    QCOMPARE(m_desktops->Saves, 0);
    m_window->ViewChanged();
    QVERIFY(apply->isEnabled());
    m_desktops->Valid = false;
    QTest::keyClick(m_window.get(), Qt::Key_F10);
    QCOMPARE(m_desktops->Saves, 1);
    QVERIFY(apply->isEnabled());
    m_desktops->Valid = true;
    QTest::keyClick(m_window.get(), Qt::Key_F10);
    QCOMPARE(m_desktops->Saves, 2);
    QVERIFY(!apply->isEnabled());
}

void TestMainForm::refusedCloseKeepsRunning()
{
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    m_desktops->HasChanges = true;
    m_desktops->Valid = false;
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->IsUnloaded());
    QVERIFY(!m_window->Protocol()->IsClosing());
    m_desktops->Valid = true;
    QVERIFY(m_window->close());
    QVERIFY(m_window->IsUnloaded());
    QCOMPARE(MainLogEntries().last(), QStringLiteral("i Выход"));
}

CloseDuringDialog TestMainForm::CloseInsideDialog(const QString &IP)
{
    m_db->Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), IP}});
    CloseDuringDialog seen;
    // The dialog waits in a nested loop; the close arrives from a timer inside that wait.
    QTimer::singleShot(300, m_window.get(), [this, &seen] {
        seen.Dialogs = m_window->Protocol()->DialogsInProgress();
        seen.Closed = m_window->close();
        seen.Closing = m_window->Protocol()->IsClosing();
        seen.TimerActive = m_window->ShutdownTimer()->isActive();
    });
    m_window->Protocol()->GetClientState(IP);
    return seen;
}

void TestMainForm::closeWaitsForTheRunningDialog()
{
    SilentClient client;
    QVERIFY(client.Listen(SilentIP(0), m_window->Control()->GetListenerPort()));
    const CloseDuringDialog seen = CloseInsideDialog(SilentIP(0));
    QCOMPARE(seen.Dialogs, 1);
    QVERIFY(!seen.Closed);
    QVERIFY(seen.Closing);
    QVERIFY(seen.TimerActive);
    QVERIFY(!m_window->IsUnloaded());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->IsUnloaded(), 1000);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->ShutdownTimer()->isActive());
    QCOMPARE(m_window->Control()->GetListenerPort(), 0);
    QCOMPARE(MainLogEntries().last(), QStringLiteral("i Выход"));
}

void TestMainForm::refusalDuringTheRetryResumesNormalRunning()
{
    SilentClient client;
    QVERIFY(client.Listen(SilentIP(1), m_window->Control()->GetListenerPort()));
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QTimer::singleShot(500, m_window.get(), [this] {
        m_desktops->HasChanges = true;
        m_desktops->Valid = false;
    });
    const CloseDuringDialog seen = CloseInsideDialog(SilentIP(1));
    QVERIFY(!seen.Closed);
    QVERIFY(seen.Closing);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->ShutdownTimer()->isActive(), 1000);
    QVERIFY(!m_window->Protocol()->IsClosing());
    QVERIFY(!m_window->IsUnloaded());
    QVERIFY(m_window->isVisible());
    m_desktops->Valid = true;
    QVERIFY(m_window->close());
    QVERIFY(m_window->IsUnloaded());
}

void TestMainForm::trafficIsSavedAtTheEnd_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("window closed") << true;
    QTest::newRow("window destroyed without its close") << false;
}

// The tiles save their seance's traffic as they go; whatever they reach must still be there then.
void TestMainForm::trafficIsSavedAtTheEnd()
{
    QFETCH(bool, closed);
    const qint32 desktop =
        m_db->Add(QStringLiteral("Desktops"),
                  {{QStringLiteral("Name"), QStringLiteral("Интернет")}, {QStringLiteral("IsInternet"), 1}});
    // An address where no client listens: the tile's dialogs fail at once.
    const qint32 computer =
        m_db->Add(QStringLiteral("Computers"),
                  {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), QStringLiteral("127.0.1.7")}});
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const QDateTime now = Clock::Now();
    const qint32 seance = m_db->AddSeance(computer, desktop, rate, now.addSecs(-600), now.addSecs(3000));
    GetComputerCode(0, true);
    m_window->Computers()->LoadSettings();
    // Counted, though refused: the client is off line.
    m_window->Computers()->IncreaseCurSeanceTraffic(1, 5000, 700);
    m_window->Computers()->IncreaseCurSeanceTraffic(1, 2000, 300);
    if (closed) {
        QVERIFY(m_window->close());
    }
    m_window.reset();
    const auto record = m_db->Record(QStringLiteral("Seances"), seance);
    QVERIFY(record);
    QCOMPARE(MoneyValue(*record, QStringLiteral("Downloaded")), Currency(7000));
    QCOMPARE(MoneyValue(*record, QStringLiteral("Uploaded")), Currency(1000));
}

// A computer added while the program runs is looked up afresh when its tile is made: it shows
// as the free, off-line computer it is, not as the tile's look before any refresh.
void TestMainForm::addedComputerIsShownFree()
{
    m_db->AddComputer(1);
    m_window->Computers()->LoadSettings();
    QVERIFY(m_window->Computers()->Panel()->Control(1));
    m_db->AddComputer(2);
    QVERIFY(m_window->ShowModeFrame(QStringLiteral("MainFrame")));
    const ComputerControl *added = m_window->Computers()->Panel()->Control(2);
    QVERIFY(added);
    QCOMPARE(added->Tile().ComputerCaption(), QStringLiteral("2"));
    QCOMPARE(added->Tile().ScreenColour(), QColor(0x00, 0x00, 0x00));
    QCOMPARE(added->Tile().NightColour(), QColor(0x00, 0xFF, 0x00));
    QCOMPARE(m_window->Computers()->UserState(2), -3);
    QCOMPARE(MessageBox::TakeRecords().size(), 0);
}

void TestMainForm::screenshot()
{
    const QString path = qEnvironmentVariable("QM_SCREENSHOT");
    if (path.isEmpty()) {
        QSKIP("QM_SCREENSHOT names no file");
    }
    for (int num = 1; num <= 5; ++num) {
        m_db->Add(QStringLiteral("Computers"),
                  {{QStringLiteral("Num"), num},
                   {QStringLiteral("IP"), QStringLiteral("127.0.0.%1").arg(num + 10)},
                   {QStringLiteral("Name"), QStringLiteral("Зал %1").arg(num)}});
    }
    GetComputerCode(0, true);
    QVERIFY(m_window->ShowModeFrame(QStringLiteral("MainFrame")));
    m_window->resize(900, 560);
    QVERIFY(m_window->grab().save(path));
}

// Another program holds the relay's port as the window loads, with nobody at the screen: the club
// computer with a paid seance is told it while the box is still up, and the port is taken once free.
void TestMainForm::relayPortHeldAtStart()
{
    m_window->ForceUnload();
    m_window.reset();
    // Held below the range of outgoing connections: once freed, no connection of a suite beside takes
    // the port before the relay's retry does.
    QTcpServer holder;
    for (int tries = 0; !holder.isListening() && tries < TestNetwork::PortAttempts; ++tries) {
        holder.listen(QHostAddress::AnyIPv4, TestNetwork::FreeServerPort());
    }
    QVERIFY(holder.isListening());
    const quint16 relayPort = holder.serverPort();
    SetConfigValue(QStringLiteral("InternetAvailable"), QStringLiteral("1"));
    SetConfigValue(QStringLiteral("ProxyPort"), QString::number(relayPort));
    SetConfigValue(QStringLiteral("SeancesRefreshInterval"), QStringLiteral("1"));
    const QString club = TestNetwork::ClientIP(9);
    const QDateTime now = Clock::Now();
    QVERIFY(m_db->AddSeance(
                m_db->Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), 1}, {QStringLiteral("IP"), club}}),
                m_db->AddDesktop(QStringLiteral("Игры")),
                m_db->AddRate(QStringLiteral("Дневной"), 0, 30),
                now.addSecs(-60),
                now.addSecs(1500))
            > 0);
    GetComputerCode(0, true);
    const quint16 port = TestNetwork::FreeServerPort();
    ClientSim sim;
    sim.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    sim.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    QString err;
    QVERIFY2(sim.Start(QHostAddress(club), port, ClientSim::Mode::Control, err), qPrintable(err));
    // The operator comes only after the computer was told, or gives up waiting.
    bool toldUnderBox = false;
    QElapsedTimer waited;
    waited.start();
    QTimer operatorAway;
    connect(&operatorAway, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (box && (sim.SecondsTold() >= 0 || waited.hasExpired(20000))) {
            toldUnderBox = sim.SecondsTold() >= 0;
            box->close();
        }
    });
    operatorAway.start(50);
    MessageBox::PrepareAnswer(QMessageBox::NoButton);
    QVERIFY(InitMainLog());
    m_window = std::make_unique<MainForm>();
    QVERIFY(LoadWindow(port));
    QTRY_VERIFY_WITH_TIMEOUT(toldUnderBox, 20000);
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().Text.startsWith(QStringLiteral("Ошибка инициализации прокси: ")),
             qPrintable(boxes.first().Text));
    QCOMPARE(MainLogEntries().filter(QStringLiteral("! Ошибка инициализации прокси: ")).size(), 1);
    holder.close();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Relay()->IsActive(), 3 * ClientRequests::ProxyRetryMs);
    QCOMPARE(m_window->Relay()->Port(), qint32(relayPort));
    QCOMPARE(MainLogEntries().filter(QStringLiteral("i Прокси запущен на порту ") + QString::number(relayPort)).size(),
             1);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
