/*
 * Drives the server's main window over real sockets against ClientSim clients whose answer to each
 * message header is scripted, and checks what the clients receive, what each computer tile shows
 * and what the database stores. init pins the clock, starts the database as the program does with
 * computers 1 and 2 at the first two client addresses, and loads and shows the window on a free
 * port; it then waits until tile 1 stands at -3, because nobody answered its first state query. A
 * test either has a client send a request (headers 30, 32 and 77 here) or makes the window send
 * through Protocol(), Requests() or a tile, and then compares the list of headers the client
 * received. cleanup unloads the window if the test has not already done so, destroys it before the
 * database and resets the clock.
 */
#include "clientsim.h"
#include "clock.h"
#include "core/backgrounderror.h"
#include "core/clientprotocol.h"
#include "core/clientrequests.h"
#include "core/mainlog.h"
#include "core/settingsstore.h"
#include "core/widgets/messagebox.h"
#include "core/window/mainform.h"
#include "core/window/mainframe.h"
#include "coredatabase.h"
#include "datevalue.h"
#include "mainlogtext.h"
#include "seances/computercontrol.h"
#include "seances/computersframe.h"
#include "seances/frmstartnightseance.h"
#include "testnetwork.h"
#include "textdates.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{
// The window listens here, and the clients send their requests to this address.
const QString ServerIP = QStringLiteral("127.0.0.1");

QString ClientIP(int Offset)
{
    // Client addresses start at ClientIP(2) of the test network; offsets 0 and 1 belong to
    // computers 1 and 2.
    return TestNetwork::ClientIP(2 + Offset);
}

// Header bytes in arrival order, so that a sequence such as 1, 3, 1 can be compared as one list.
QList<quint8> Headers(const QList<ClientSim::Received> &Messages)
{
    QList<quint8> headers;
    for (const auto &message : Messages) {
        headers.append(message.Header);
    }
    return headers;
}

qsizetype CountHeader(const ClientSim &Client, quint8 Header)
{
    return Headers(Client.ReceivedMessages()).count(Header);
}
} // namespace

// The server's main window on 127.0.0.1 and two simulated client computers on 127.0.0.N, over
// real sockets and a real database.
class TestClientProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stateReportFromAnOfflineComputer();
    void seanceReachesAnIdleClient();
    void nightSeanceSoldReachesAnIdleClient();
    void settingsFirstThenTheSeanceAgain();
    void clientThatAlwaysAsksForSettings();
    void stateQueryThatAlwaysAsksForSettings();
    void noAnswerMarksOffline();
    void pollingFollowsTheIntervals();
    void desktopPassword();
    void unknownHeaderEchoed();
    void settingsSendKeepsEditsMadeMeanwhile();
    void nothingSentAfterTheCloseRequest();
    void backgroundFailuresShareOneBox();
    void seancesKeepTheirTimeAsTheClockMoves_data();
    void seancesKeepTheirTimeAsTheClockMoves();

private:
    qint32 AddComputer(qint32 Num, const QString &IP);
    qint32 AddDesktopWithShortcuts(const QString &Name, qint32 Parent, int Shortcuts);
    void StartClient(ClientSim &Client, const QString &IP, ClientSim::Mode Mode = ClientSim::Mode::Control);
    void StaleSettings();
    QDateTime LastSettingsUpdate(qint32 Code) const;
    MainFrame *Computers() const;

    // Lives for the whole run, because initTestCase points XDG_CONFIG_HOME at it.
    QTemporaryDir m_config;
    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<MainForm> m_window;
    // Codes of computers 1 and 2 in the Computers table.
    qint32 m_first = 0;
    qint32 m_second = 0;
};

void TestClientProtocol::initTestCase()
{
    // Sends the window's settings file into a temporary folder kept for the whole test case, away
    // from the user's configuration.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void TestClientProtocol::init()
{
    // Thursday 5 March 2026 at 14:00 is "now" for each test until the test moves it.
    Clock::SetNow(DateValue::Make(2026, 3, 5, 14, 0, 0));
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->StartAsProgram(err), qPrintable(err));
    m_first = AddComputer(1, ClientIP(0));
    m_second = AddComputer(2, ClientIP(1));
    GetComputerCode(0, true);
    m_window = std::make_unique<MainForm>();
    m_window->Control()->SetAnswerTimeout(1);
    // Load gets a free port from TestNetwork and binds to ServerIP; it must succeed for any test
    // to run.
    QVERIFY(m_window->Load(TestNetwork::FreeServerPort(), QHostAddress(ServerIP)));
    m_window->show();
    // The tiles asked the clients for their state once the window was shown; nobody listened yet.
    QTRY_COMPARE(Computers()->UserState(1), -3);
}

void TestClientProtocol::cleanup()
{
    // Some tests close the window themselves, so ForceUnload runs only while it is still loaded.
    if (!m_window->IsUnloaded()) {
        m_window->ForceUnload();
    }
    // The window goes before the database it uses; then the boxes are drained and the clock is
    // reset.
    m_window.reset();
    MessageBox::TakeRecords();
    m_db.reset();
    Clock::SetNow(QDateTime());
}

qint32 TestClientProtocol::AddComputer(qint32 Num, const QString &IP)
{
    return m_db->Add(QStringLiteral("Computers"), {{QStringLiteral("Num"), Num}, {QStringLiteral("IP"), IP}});
}

qint32 TestClientProtocol::AddDesktopWithShortcuts(const QString &Name, qint32 Parent, int Shortcuts)
{
    // Add is given only the name, so the parent is set by updating the new record afterwards.
    const qint32 desktop = m_db->Add(QStringLiteral("Desktops"), {qMakePair(QStringLiteral("Name"), QVariant(Name))});
    if (Parent > 0) {
        const auto record = m_db->Record(QStringLiteral("Desktops"), desktop);
        SetFieldValue(*record, QStringLiteral("Parent"), Parent);
        QString err;
        // QVERIFY returns from the function it sits in; the lambda gives it a void function to
        // return from, since this helper returns a code.
        [&] {
            QVERIFY2(record->Update(err), qPrintable(err));
        }();
    }
    // Captions are Name followed by 1 up to Shortcuts, such as "Игры1" and "Игры2", which
    // seanceReachesAnIdleClient looks for.
    for (int i = 1; i <= Shortcuts; ++i) {
        m_db->Add(QStringLiteral("Shortcuts"),
                  {{QStringLiteral("Desktop"), desktop},
                   {QStringLiteral("Caption"), QString(Name + QString::number(i))},
                   {QStringLiteral("Path"), QStringLiteral("C:\\game.exe")}});
    }
    return desktop;
}

void TestClientProtocol::StartClient(ClientSim &Client, const QString &IP, ClientSim::Mode Mode)
{
    QString err;
    // The client listens on IP and talks to the port the window's listener obtained.
    QVERIFY2(Client.Start(QHostAddress(IP), quint16(m_window->Control()->GetListenerPort()), Mode, err),
             qPrintable(err));
}

void TestClientProtocol::StaleSettings()
{
    // A settings stamp of 1 March 10:00, earlier than the pinned 5 March, so a reporting client is
    // sent settings; the executable path holds a '|' to show that the character is dropped from
    // the '|'-separated settings message.
    SetConfigValue(QStringLiteral("LastClientSettingsUpdate"), QStringLiteral("01/03/2026 10:00:00"));
    SetConfigValue(QStringLiteral("AdminPassword"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    SetConfigValue(QStringLiteral("ExecutibleFile"), QStringLiteral("C:\\admin|tool.exe"));
    m_db->Add(QStringLiteral("AutorunList"),
              {qMakePair(QStringLiteral("ProgramName"), QVariant(QStringLiteral("a.exe")))});
}

QDateTime TestClientProtocol::LastSettingsUpdate(qint32 Code) const
{
    return DateValueOf(*m_db->Record(QStringLiteral("Computers"), Code), QStringLiteral("LastSettingsUpdate"));
}

MainFrame *TestClientProtocol::Computers() const
{
    return m_window->Computers();
}

void TestClientProtocol::stateReportFromAnOfflineComputer()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    StaleSettings();
    QString err;
    // Header 30 with " 0" is the client's report, and the server answers with the same text.
    const Pelloxan::MessagePackPtr answer = client.SendRequest(ServerIP, 30, QStringLiteral(" 0"), err);
    QVERIFY2(answer, qPrintable(err));
    QCOMPARE(answer->Message(), QStringLiteral(" 0"));
    // With stale settings the server then sends one header 3 message: the password, the path
    // without its '|', and the a.exe autorun entry.
    QCOMPARE(Headers(client.ReceivedMessages()), QList<quint8>{3});
    QCOMPARE(client.ReceivedMessages().first().Message,
             QStringLiteral("0123456789abcdef0123456789abcdef|C:\\admintool.exe|| 1|a.exe|"));
    // The report moves tile 1 from -3 to 0.
    QCOMPARE(Computers()->UserState(1), 0);
    // Stamped with the stamp of the settings it was sent.
    QCOMPARE(LastSettingsUpdate(m_first), DateValue::Make(2026, 3, 1, 10, 0, 0));
    // No wait cursor or protocol dialog is left behind.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_window->Protocol()->DialogsInProgress(), 0);
}

void TestClientProtocol::seanceReachesAnIdleClient()
{
    const qint32 parent = AddDesktopWithShortcuts(QStringLiteral("Общий"), 0, 3);
    const qint32 child = AddDesktopWithShortcuts(QStringLiteral("Игры"), parent, 2);
    const qint32 rate = m_db->Add(QStringLiteral("Rates"), {{QStringLiteral("Name"), QStringLiteral("День")}});
    // Begun 600 seconds ago and ending 3600 seconds from now, on the child desktop.
    const qint32 seance = m_db->Add(QStringLiteral("Seances"),
                                    {{QStringLiteral("Computer"), m_first},
                                     {QStringLiteral("Desktop"), child},
                                     {QStringLiteral("Rate"), rate},
                                     {QStringLiteral("BeginDate"), Clock::Now().addSecs(-600)},
                                     {QStringLiteral("EndDate"), Clock::Now().addSecs(3600)},
                                     {QStringLiteral("Duration"), 70}});
    ClientSim client;
    StartClient(client, ClientIP(0));
    // The client reports no seance to state queries (header 4) and answers a seance (header 1)
    // with -2, which ends the exchange with success, as settingsFirstThenTheSeanceAgain shows.
    client.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    client.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    QString err;
    // The idle report lets the tile see that its client lacks the seance.
    QVERIFY(client.SendRequest(ServerIP, 30, QStringLiteral(" 0"), err));
    QTRY_VERIFY(CountHeader(client, 1) >= 1);
    QCOMPARE(Computers()->UserState(1), seance);
    const auto sent = client.ReceivedMessages();
    const auto it = std::find_if(sent.begin(), sent.end(), [](const auto &m) { return m.Header == 1; });
    // The message opens with the seance code and the 3600 seconds left.
    const QString prefix = QStringLiteral(" ") + QString::number(seance) + QStringLiteral("| 3600| 5|");
    QVERIFY2(it->Message.startsWith(prefix), qPrintable(it->Message));
    // Shortcut captions sit 7 fields apart starting at field 4: the child desktop's two come
    // first, then the parent's.
    const QStringList fields = it->Message.split(QLatin1Char('|'));
    QCOMPARE(fields.at(4), QStringLiteral("Игры1"));
    QCOMPARE(fields.at(11), QStringLiteral("Игры2"));
    QCOMPARE(fields.at(18), QStringLiteral("Общий1"));
}

void TestClientProtocol::nightSeanceSoldReachesAnIdleClient()
{
    AddDesktopWithShortcuts(QStringLiteral("Ночь"), 0, 1);
    m_db->AddRate(QStringLiteral("Ночной"), 1, 150);
    ClientSim client;
    StartClient(client, ClientIP(0));
    client.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    client.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    Computers()->SetUserState(1, 0);
    Clock::SetNow(DateValue::Make(2026, 3, 5, 23, 30, 0));
    // The operator sells the night on the clicked computer, pre-selected, as the dialog offers it.
    QTimer::singleShot(0, m_window.get(), [] {
        auto *dialog = qobject_cast<frmStartNightSeance *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("Apply"))->click();
    });
    ComputerControl *tile = Computers()->Panel()->Control(1);
    tile->Menu()->findChild<QAction *>(QStringLiteral("mnuComputerStartReserveSeance"))->trigger();
    QString err;
    // The seance just sold is found by computer 1 and the pinned 23:30.
    const auto seance = GetSeanceAt(1, Clock::Now(), err);
    QVERIFY2(seance, qPrintable(err));
    QTRY_COMPARE(CountHeader(client, 1), 1);
    // Its code and the seconds to 08:00.
    const QString prefix = QStringLiteral(" ") + QString::number(seance->Code()) + QStringLiteral("| 30600|");
    const QString message = client.ReceivedMessages().last().Message;
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QCOMPARE(Computers()->UserState(1), seance->Code());
}

void TestClientProtocol::settingsFirstThenTheSeanceAgain()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    Computers()->SetUserState(1, 0);
    // The first seance answer is -1 and later ones are -2; -1 makes the server send settings
    // (header 3) and then retry the seance with the same text.
    client.SetAnswerOnce(1, ClientSim::Reply(QStringLiteral("-1")));
    client.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    QString err;
    QVERIFY2(m_window->Protocol()->SendSeance(ClientIP(0), QStringLiteral(" 7| 60|"), err), qPrintable(err));
    QCOMPARE(Headers(client.ReceivedMessages()), (QList<quint8>{1, 3, 1}));
    QCOMPARE(client.ReceivedMessages().at(0).Message, client.ReceivedMessages().at(2).Message);
    // Sending settings stamps the computer with the current time.
    QCOMPARE(LastSettingsUpdate(m_first), Clock::Now());
}

void TestClientProtocol::clientThatAlwaysAsksForSettings()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    Computers()->SetUserState(1, 0);
    // With -1 to every seance and shutdown message, the server tries three times with two settings
    // sends in between, then gives up with the client's address in the error.
    client.SetAnswer(1, ClientSim::Reply(QStringLiteral("-1")));
    client.SetAnswer(2, ClientSim::Reply(QStringLiteral("-1")));
    QString err;
    QVERIFY(!m_window->Protocol()->SendSeance(ClientIP(0), QStringLiteral(" 7| 60|"), err));
    QCOMPARE(err, QStringLiteral("Клиент '") + ClientIP(0) + QStringLiteral("' не смог принять сеанс!"));
    QCOMPARE(Headers(client.ReceivedMessages()), (QList<quint8>{1, 3, 1, 3, 1}));
    client.ClearReceived();
    // The shutdown command (header 2) follows the same pattern; with true as the second argument
    // its text is "1".
    QVERIFY(!m_window->Protocol()->SendShutdownCommand(ClientIP(0), true));
    QCOMPARE(Headers(client.ReceivedMessages()), (QList<quint8>{2, 3, 2, 3, 2}));
    QCOMPARE(client.ReceivedMessages().first().Message, QStringLiteral("1"));
}

void TestClientProtocol::stateQueryThatAlwaysAsksForSettings()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    client.SetAnswer(4, ClientSim::Reply(QStringLiteral("-1")));
    // State queries answered with -1 follow the same pattern and end with -3.
    QCOMPARE(m_window->Protocol()->GetClientState(ClientIP(0)), -3);
    QCOMPARE(Headers(client.ReceivedMessages()), (QList<quint8>{4, 3, 4, 3, 4}));
}

void TestClientProtocol::noAnswerMarksOffline()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    Computers()->SetUserState(1, 0);
    // The client stays silent on the shutdown command, and the unanswered command sets tile 1 to
    // -3.
    client.SetAnswer(2, ClientSim::Silence());
    QVERIFY(!m_window->Protocol()->SendShutdownCommand(ClientIP(0), false));
    QCOMPARE(Computers()->UserState(1), -3);
    QString err;
    // With the tile at -3 the seance is not sent at all and the error stays empty; an address in
    // no computer row gives the not-found error instead.
    QVERIFY(!m_window->Protocol()->SendSeance(ClientIP(0), QStringLiteral(" 7| 60|"), err));
    QCOMPARE(err, QString());
    QCOMPARE(CountHeader(client, 1), 0);
    QVERIFY(!m_window->Protocol()->SendSeance(QStringLiteral("127.0.1.9"), QStringLiteral(" 7| 60|"), err));
    QCOMPARE(err, QStringLiteral("Компьютер с IP-адресом '127.0.1.9' не найден в базе!"));
}

void TestClientProtocol::pollingFollowsTheIntervals()
{
    ClientSim online;
    ClientSim offline;
    StartClient(online, ClientIP(0));
    StartClient(offline, ClientIP(1));
    online.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    offline.SetAnswer(4, ClientSim::Silence());
    Computers()->SetUserState(1, 0);
    // Online tiles are polled every 3 ticks and offline ones every 5: over ten ticks computer 1 is
    // asked at 3, 6 and 9, and computer 2, never set online, at 5 and 10.
    SetConfigValue(QStringLiteral("OnLineStatusCheckInterval"), QStringLiteral("3"));
    SetConfigValue(QStringLiteral("OffLineStatusCheckInterval"), QStringLiteral("5"));
    QList<int> onlineTicks;
    QList<int> offlineTicks;
    for (int tick = 1; tick <= 10; ++tick) {
        // Comparing counts before and after each tick shows which ticks sent a state query (header
        // 4).
        const auto onlineBefore = CountHeader(online, 4);
        const auto offlineBefore = CountHeader(offline, 4);
        m_window->Requests()->StatusCheckTick();
        if (CountHeader(online, 4) > onlineBefore) {
            onlineTicks.append(tick);
        }
        if (CountHeader(offline, 4) > offlineBefore) {
            offlineTicks.append(tick);
        }
    }
    QCOMPARE(onlineTicks, (QList<int>{3, 6, 9}));
    QCOMPARE(offlineTicks, (QList<int>{5, 10}));
    // The silent client keeps computer 2 at -3.
    QCOMPARE(Computers()->UserState(2), -3);
}

void TestClientProtocol::desktopPassword()
{
    // The password text as the client sends it, stored as is on the desktop.
    const QString digest = QStringLiteral("fedcba9876543210fedcba9876543210");
    const qint32 locked = AddDesktopWithShortcuts(QStringLiteral("Закрытый"), 0, 1);
    const auto record = m_db->Record(QStringLiteral("Desktops"), locked);
    SetFieldValue(*record, QStringLiteral("Password"), digest);
    QString err;
    QVERIFY2(record->Update(err), qPrintable(err));
    ClientSim client;
    StartClient(client, ClientIP(0));
    client.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    // Header 32 asks for the desktop with this password; the answer starts with " 1|" and holds
    // the desktop's shortcut caption.
    const Pelloxan::MessagePackPtr answer = client.SendRequest(ServerIP, 32, digest, err);
    QVERIFY2(answer, qPrintable(err));
    QVERIFY2(answer->Message().startsWith(QStringLiteral(" 1|")), qPrintable(answer->Message()));
    QVERIFY(answer->Message().contains(QStringLiteral("|Закрытый1|")));
    // The computer was off line: the server asked its state before answering.
    QCOMPARE(Headers(client.ReceivedMessages()), QList<quint8>{4});
    QCOMPARE(Computers()->UserState(1), 0);
    // A wrong password still gets an answer, with empty text.
    const Pelloxan::MessagePackPtr wrong = client.SendRequest(ServerIP, 32, QStringLiteral("   "), err);
    QVERIFY(wrong);
    QCOMPARE(wrong->Message(), QString());
}

void TestClientProtocol::unknownHeaderEchoed()
{
    ClientSim client;
    StartClient(client, ClientIP(0));
    QString err;
    // The server does not handle header 77: it answers with the same header and text and sends the
    // client nothing.
    const Pelloxan::MessagePackPtr answer = client.SendRequest(ServerIP, 77, QStringLiteral("abc|def"), err);
    QVERIFY2(answer, qPrintable(err));
    QCOMPARE(answer->Header(), quint8(77));
    QCOMPARE(answer->Message(), QStringLiteral("abc|def"));
    QVERIFY(client.ReceivedMessages().isEmpty());
}

void TestClientProtocol::settingsSendKeepsEditsMadeMeanwhile()
{
    ClientSim client;
    // In raw mode the settings answer (header 3) comes late, so the record edit scheduled at 100
    // ms lands while SendClientSettings waits.
    StartClient(client, ClientIP(0), ClientSim::Mode::Raw);
    Computers()->SetUserState(1, 0);
    client.SetAnswer(3, ClientSim::Late(QStringLiteral("ok"), 300));
    QTimer::singleShot(100, this, [this] {
        const auto record = m_db->Record(QStringLiteral("Computers"), m_first);
        SetFieldValue(*record, QStringLiteral("Name"), QStringLiteral("Касса"));
        QString err;
        QVERIFY2(record->Update(err), qPrintable(err));
    });
    QString err;
    QVERIFY2(m_window->Protocol()->SendClientSettings(ClientIP(0), err), qPrintable(err));
    // The row must hold both the name edited meanwhile and the new settings stamp.
    const auto record = m_db->Record(QStringLiteral("Computers"), m_first);
    QCOMPARE(TextValue(*record, QStringLiteral("Name")), QStringLiteral("Касса"));
    QCOMPARE(DateValueOf(*record, QStringLiteral("LastSettingsUpdate")), Clock::Now());
}

void TestClientProtocol::nothingSentAfterTheCloseRequest()
{
    ClientSim first;
    ClientSim second;
    StartClient(first, ClientIP(0));
    StartClient(second, ClientIP(1));
    // Client 1 never answers state queries, so GetClientState below waits for an answer that does
    // not come.
    first.SetAnswer(4, ClientSim::Silence());
    StaleSettings();
    bool closed = true;
    QString secondError;
    // During that wait the window is asked to close, a poll tick and a tile refresh run, and
    // client 2 reports; none of this may send anything.
    QTimer::singleShot(200, this, [&] {
        closed = m_window->close();
        m_window->Requests()->StatusCheckTick();
        Computers()->Panel()->RefreshAll();
        second.SendRequest(ServerIP, 30, QStringLiteral(" 0"), secondError);
    });
    m_window->Protocol()->GetClientState(ClientIP(0));
    // close() is refused while the query waits, yet the window unloads on its own within 1000 ms.
    QVERIFY(!closed);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->IsUnloaded(), 1000);
    // Client 1 got only its one state query, and client 2 got nothing although its settings were
    // stale.
    QCOMPARE(Headers(first.ReceivedMessages()), QList<quint8>{4});
    QVERIFY(second.ReceivedMessages().isEmpty());
}

void TestClientProtocol::backgroundFailuresShareOneBox()
{
    ClientSim first;
    ClientSim second;
    StartClient(first, ClientIP(0));
    StartClient(second, ClientIP(1));
    for (ClientSim *client : {&first, &second}) {
        // Both clients answer state queries but stay silent on settings, and the settings are
        // stale, so the settings sent after each answer go unanswered.
        client->SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
        client->SetAnswer(3, ClientSim::Silence());
    }
    StaleSettings();
    // An offline interval of 1 makes the next tick poll both tiles, which are still at -3.
    SetConfigValue(QStringLiteral("OffLineStatusCheckInterval"), QStringLiteral("1"));
    // Both clients fail during one poll; the box waits for the poll's dialogs to end.
    m_window->Requests()->StatusCheckTick();
    // Both failures are marked, but no box is recorded yet.
    QVERIFY(BackgroundErrorShown());
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    MessageBox::PrepareAnswer(QMessageBox::NoButton);
    // Closes the box after 300 ms if it appears as the active modal widget.
    QTimer::singleShot(300, this, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(!BackgroundErrorShown(), 3000);
    // One box covers both failures, while the main log holds a no-answer line for each client.
    QCOMPARE(MessageBox::TakeRecords().size(), 1);
    QCOMPARE(MainLogText().count(QStringLiteral("! Не получен ответ на запрос")), 2);
}

// The wall clock moves while a club computer runs a seance, or after it was used up; real time goes
// on `elapsed` seconds. The client is never rebooted and, asking again, is told the seconds it
// really has left; a used-up seance is not served again; a night seance still ends with the night.
void TestClientProtocol::seancesKeepTheirTimeAsTheClockMoves_data()
{
    // The wall clock before the move; begin and end are the seance bounds in seconds from it.
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("night");
    // Real seconds that pass; after is the wall clock afterwards, and told is the seconds a
    // reporting client is told, -1 when nothing is served.
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QDateTime>("after");
    QTest::addColumn<int>("told");
    const QDateTime day = DateValue::Make(2026, 3, 5, 14, 0, 0);
    const QDateTime back = DateValue::Make(2026, 3, 5, 15, 0, 0);
    // Europe/Berlin: 02:00 CET is 03:00 CEST; 03:00 CEST is 02:00 CET again.
    const QDateTime spring = DateValue::Make(2026, 3, 29, 1, 59, 50);
    const QDateTime sprung = DateValue::Make(2026, 3, 29, 3, 0, 10);
    const QDateTime fall = DateValue::Make(2026, 10, 25, 2, 59, 50);
    const QDateTime fallen = DateValue::Make(2026, 10, 25, 2, 0, 10);
    // At 14:00 with 1800 seconds left, 30 real seconds pass while the wall clock jumps 3630
    // seconds to 15:00:30; the client is told 1800 - 30 = 1770, by real time.
    QTest::newRow("an hour on, half an hour left") << day << -600 << 1800 << false << 30 << day.addSecs(3630) << 1770;
    // The wall-clock end, 14:10, falls inside the jump, yet 600 - 30 = 570 is still told.
    QTest::newRow("an hour on, ending inside the step")
        << day << -600 << 600 << false << 30 << day.addSecs(3630) << 570;
    // 01:59:50 CET plus 20 real seconds is 03:00:10 CEST, and 300 - 20 = 280 is told.
    QTest::newRow("spring forward, ending inside the jump") << spring << -1800 << 300 << false << 20 << sprung << 280;
    QTest::newRow("spring forward, two hours") << spring << -60 << 7140 << false << 20 << sprung << 7120;
    // A night seance is told the seconds to 08:00: from 03:00:10 to 08:00:00 is 17990, whatever
    // end the row stores.
    QTest::newRow("spring forward, a night seance") << spring << -10800 << 21610 << true << 20 << sprung << 17990;
    // 02:59:50 CEST plus 20 real seconds is the second 02:00:10, in CET; 600 - 20 = 580.
    QTest::newRow("fall back, begun after 02:00 CEST") << fall << -600 << 600 << false << 20 << fallen << 580;
    // The seance ended 300 seconds before, so nothing is served.
    QTest::newRow("fall back, used up after 02:00 CEST") << fall << -3000 << -300 << false << 20 << fallen << -1;
    // From 02:00:10 CET to 08:00 is 21590.
    QTest::newRow("fall back, a night seance") << fall << -14400 << 18010 << true << 20 << fallen << 21590;
    // The wall clock goes back 590 seconds during 10 real seconds, to 14:50:10; a seance begun at
    // 14:58 with 1800 left keeps 1790.
    QTest::newRow("ten minutes back, bought inside the step")
        << back << -120 << 1800 << false << 10 << back.addSecs(-590) << 1790;
    QTest::newRow("ten minutes back, an older seance")
        << back << -3600 << 1200 << false << 10 << back.addSecs(-590) << 1190;
    // The seance ended at 14:58, which by the wall clock would lie 8 minutes after 14:50:10, yet
    // it stays used up.
    QTest::newRow("ten minutes back, used up inside the step")
        << back << -3600 << -120 << false << 10 << back.addSecs(-590) << -1;
}

void TestClientProtocol::seancesKeepTheirTimeAsTheClockMoves()
{
    QFETCH(QDateTime, before);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(bool, night);
    QFETCH(int, elapsed);
    QFETCH(QDateTime, after);
    QFETCH(int, told);
    Clock::SetNow(before);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Стандарт"));
    const qint32 rate = m_db->AddRate(night ? QStringLiteral("Ночной") : QStringLiteral("Дневной"), night ? 1 : 0, 70);
    const qint32 seance = m_db->AddSeance(m_first, desktop, rate, before.addSecs(begin), before.addSecs(end));
    // A seance ending at or after the start moment counts as running: the client reports it and
    // the tile shows it.
    const bool running = end >= 0;
    ClientSim client;
    StartClient(client, ClientIP(0));
    client.SetAnswer(4, ClientSim::Reply(running ? QStringLiteral(" %1").arg(seance) : QStringLiteral(" 0")));
    client.SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
    Computers()->SetUserState(1, running ? seance : 0);
    QVERIFY(client.ReceivedMessages().isEmpty());

    // Real time moves elapsed seconds, given in milliseconds, then the wall clock is set to after
    // while real time stays put, so the jump is the gap between the two.
    Clock::AdvanceRealTime(elapsed * 1000LL);
    Clock::SetNow(after, Clock::RealTime::Stays);
    // The refresh sees the shift and logs it exactly once.
    Computers()->Panel()->RefreshAll();
    // Only a night seance's client is told anything unasked: the time it now has left.
    QCOMPARE(Headers(client.ReceivedMessages()), night ? QList<quint8>{1} : QList<quint8>());
    QCOMPARE(MainLogText().count(QStringLiteral("i Системное время сдвинулось на ")), 1);
    // Asked again, as a client that restarted would.
    client.SetAnswer(4, ClientSim::Reply(QStringLiteral(" 0")));
    QString err;
    QVERIFY2(client.SendRequest(ServerIP, 30, QStringLiteral(" 0"), err), qPrintable(err));
    QCOMPARE(client.SecondsTold(), qint64(told));
    // No shutdown command (header 2) is ever sent.
    QVERIFY(!Headers(client.ReceivedMessages()).contains(2));
    // The tile keeps the seance while time is left, and otherwise shows 0.
    QCOMPARE(Computers()->UserState(1), told >= 0 ? seance : 0);
}

QTEST_MAIN(TestClientProtocol)
#include "tst_clientprotocol.moc"
