/*
 * Tests the settings view and the program's other views as the MainForm window hosts them. The
 * tests drive them with key presses, find their widgets by object name, and use simulated clients
 * and a settable clock. init starts a CoreDatabase as the program does, then loads and shows a
 * fresh window on a free server port. cleanup undoes this in reverse: window, message box records,
 * database, clock. Restart repeats the window steps partway through a test, so a test can check
 * what a new window reads back from the stored configuration.
 */
#include "clientsim.h"
#include "clock.h"
#include "controls/executiblefile.h"
#include "controls/hashmodule.h"
#include "controls/ipaddress.h"
#include "controls/numeric.h"
#include "controls/password.h"
#include "controls/smartcontrolscontainer.h"
#include "core/clientsettingtexts.h"
#include "core/dbvalues.h"
#include "core/settingsstore.h"
#include "core/widgets/messagebox.h"
#include "core/widgets/registryserilize.h"
#include "core/window/mainform.h"
#include "core/window/mainframe.h"
#include "coredatabase.h"
#include "datevalue.h"
#include "proxy/proxy.h"
#include "seances/computersframe.h"
#include "settings/lists/recordscombo.h"
#include "settings/settingsframe.h"
#include "settings/settingspage.h"
#include "socketctl.h"
#include "testnetwork.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace
{
// A port that nothing listens on, within the page's limit of 9999.
quint16 FreePort(quint16 From)
{
    // Tries each port from From up to 9999 on localhost. The probe server closes as it goes out of
    // scope, so the port returned is free but not held. The result is 0 when no port in the range
    // is free, which callers check.
    for (quint16 port = From; port < 10000; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port)) {
            return port;
        }
    }
    return 0;
}

// Whether the relay takes a connection on the port now.
bool Accepts(quint16 Port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    // Waits up to 2 s; a refused connection or a timeout both give false.
    return socket.waitForConnected(2000);
}

QString ClientIP()
{
    // The same address is used for the computer record and for the simulated client, so the
    // client's requests match the stored computer.
    return TestNetwork::ClientIP(2);
}
} // namespace

// The settings view as the main window hosts it: its tab behind the password, and what its saves
// change at once in the running program.
class TestSettingsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabBehindThePassword();
    void intervalsApplyAtOnce();
    void internetRestartsTheProxy();
    void clientSettingsReachTheClients_data();
    void clientSettingsReachTheClients();
    void servicesTab();
    void openingIsNoEdit_data();
    void openingIsNoEdit();
    void firstStartShowsEveryTab();
    void layoutComesBack_data();
    void layoutComesBack();
    void dialogTabOrder_data();
    void dialogTabOrder();
    void screenshots_data();
    void screenshots();

private:
    // The window unloaded and destroyed, as at the end of a run, and made and loaded again.
    void Restart();
    // F9 with the prompt answered: Typed applied, or the prompt closed when it is empty.
    void OpenSettings(const QString &Typed = QString());
    // Presses F10 and requires the apply button to go from enabled to disabled, which shows that
    // the save took place.
    void Save();

    template <typename T>
    T *Find(const QString &Name) const
    {
        return m_window->findChild<T *>(Name);
    }

    // Serves as the XDG configuration home, so the layouts and sizes the window stores go into a
    // folder that is removed with the test object.
    QTemporaryDir m_layout;
    // Outlives each window: cleanup destroys the window first and the database after it.
    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<MainForm> m_window;
};

void TestSettingsView::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_layout.path().toUtf8());
}

void TestSettingsView::init()
{
    // Each test gets a new database and a new window, so no state carries over from the previous
    // test.
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->StartAsProgram(err), qPrintable(err));
    m_window = std::make_unique<MainForm>();
    m_window->AddViews();
    QVERIFY(m_window->Load(TestNetwork::FreeServerPort(), QHostAddress(QStringLiteral("127.0.0.1"))));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSettingsView::cleanup()
{
    // ForceUnload runs before destruction, and the database is kept until the window is gone.
    m_window->ForceUnload();
    m_window.reset();
    MessageBox::TakeRecords();
    m_db.reset();
    // Clears the time that clientSettingsReachTheClients sets, so later tests use the normal
    // clock.
    Clock::SetNow({});
}

void TestSettingsView::Restart()
{
    // The old window is unloaded and destroyed before the new one loads, which is the state a new
    // run would find.
    m_window->ForceUnload();
    m_window.reset();
    m_window = std::make_unique<MainForm>();
    m_window->AddViews();
    QVERIFY(m_window->Load(TestNetwork::FreeServerPort(), QHostAddress(QStringLiteral("127.0.0.1"))));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSettingsView::OpenSettings(const QString &Typed)
{
    // F9 opens a modal prompt whose loop blocks keyClick, so the answer is queued on a zero-delay
    // timer that runs inside that loop. The timer types Typed into the prompt's Password box and
    // clicks Apply, or clicks Close when Typed is empty.
    QTimer::singleShot(0, m_window.get(), [Typed] {
        QWidget *prompt = QApplication::activeModalWidget();
        QVERIFY(prompt);
        QTest::keyClicks(prompt->findChild<Password *>()->TextBox(), Typed);
        prompt->findChild<QPushButton *>(Typed.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Apply"))->click();
    });
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    // The function keys reach the window again once the prompt is gone.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestSettingsView::Save()
{
    // An enabled button before F10 shows there was something to save.
    QVERIFY(Find<QPushButton>(QStringLiteral("ApplyButton"))->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_F10);
    QVERIFY(!Find<QPushButton>(QStringLiteral("ApplyButton"))->isEnabled());
}

void TestSettingsView::tabBehindThePassword()
{
    // The views in the order of their function keys, the settings last.
    const auto *tabs = Find<QTabBar>(QStringLiteral("MainTab"));
    // The captions are compared in tab order, and the first caption keeps its trailing space.
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
    }
    QCOMPARE(captions,
             (QStringList{QStringLiteral("F2: Главный "),
                          QStringLiteral("F3: Рабочие столы"),
                          QStringLiteral("F4: Услуги"),
                          QStringLiteral("F5: Статистика"),
                          QStringLiteral("F9: Настройки")}));
    // The night view has no tab and stays hidden.
    QVERIFY(Find<QWidget>(QStringLiteral("NightFrame"))->isHidden());
    // The stored password is the MD5 hex of "secret". Closing the prompt empty gives the
    // wrong-password box and leaves the tree hidden, even though the settings view is already
    // current.
    SetConfigValue(QStringLiteral("ConfigPassword"), HashModule::Md5Hex(QStringLiteral("secret")));
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    OpenSettings();
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("SettingsFrame"));
    QCOMPARE(MessageBox::TakeRecords().value(0).Text,
             QStringLiteral("Введён неверный пароль! Доступ к настройкам закрыт!"));
    auto *tree = Find<QTreeWidget>(QStringLiteral("SettingsTree"));
    QVERIFY(!tree->isVisible());
    // Typing the right password shows the tree, with the server page first and the clients page
    // second, and no box appears.
    OpenSettings(QStringLiteral("secret"));
    QVERIFY(tree->isVisible());
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Сервер"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Клиенты"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void TestSettingsView::intervalsApplyAtOnce()
{
    OpenSettings();
    // The value 7 is typed into the refresh interval. After the save, the computers panel reads
    // 7000 without a restart.
    Find<Numeric>(QStringLiteral("SeancesRefreshInterval"))->TextBox()->setText(QStringLiteral("7"));
    Save();
    QCOMPARE(m_window->Computers()->Panel()->RefreshInterval(), 7000);
}

void TestSettingsView::internetRestartsTheProxy()
{
    // The second search starts past the first port, so the two ports always differ.
    const quint16 first = FreePort(9100);
    const quint16 second = FreePort(first + 1);
    QVERIFY(first > 0 && second > 0);
    OpenSettings();
    // Turning internet on with a port and outer proxy set, then saving, starts the relay with
    // exactly those values.
    Find<QCheckBox>(QStringLiteral("InternetAvailable"))->click();
    Find<Numeric>(QStringLiteral("ProxyPort"))->TextBox()->setText(QString::number(first));
    Find<Numeric>(QStringLiteral("ProxyConnectTimeout"))->TextBox()->setText(QStringLiteral("9"));
    Find<IPAddress>(QStringLiteral("OuterProxyIP"))->SetValue(QStringLiteral("10.1.2.3"));
    Find<Numeric>(QStringLiteral("OuterProxyPort"))->TextBox()->setText(QStringLiteral("3128"));
    Save();
    const Proxy *relay = m_window->Relay();
    QVERIFY(relay->IsActive());
    QCOMPARE(relay->Port(), first);
    QVERIFY(Accepts(first));
    QCOMPARE(relay->ConnectTimeout(), 9);
    QCOMPARE(relay->OuterProxyIP(), QStringLiteral("10.1.2.3"));
    QCOMPARE(relay->OuterProxyPort(), 3128);
    // Changing only the port restarts the same Proxy object on the new port: the new port accepts
    // and the old one refuses.
    Find<Numeric>(QStringLiteral("ProxyPort"))->TextBox()->setText(QString::number(second));
    Save();
    QVERIFY(relay->IsActive());
    QCOMPARE(relay->Port(), second);
    QVERIFY(Accepts(second));
    QVERIFY(!Accepts(first));
    // A second click turns internet off, and the save stops the relay.
    Find<QCheckBox>(QStringLiteral("InternetAvailable"))->click();
    Save();
    QVERIFY(!relay->IsActive());
    QVERIFY(!Accepts(second));
}

// Each save of the client settings reaches a club computer once, however many times it reports its
// state, with the clock moved between two saves and the computer away at the first or not.
void TestSettingsView::clientSettingsReachTheClients_data()
{
    // first is the clock at the first save and second the clock after it. away true starts the
    // client only after the clock has changed.
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<bool>("away");
    const QDateTime day = DateValue::Make(2026, 3, 5, 14, 7, 9);
    QTest::newRow("the clock as it goes") << day << day.addSecs(600) << false;
    QTest::newRow("set back ten minutes") << day << day.addSecs(-600) << false;
    // The clock runs an hour ahead and is then set back, ending 59 min 40 s earlier, as in the
    // fall-back row: 02:59:50 becomes 02:00:10 on the same date.
    QTest::newRow("an hour ahead, set right") << day.addSecs(3600) << day.addSecs(20) << false;
    QTest::newRow("an hour ahead, set right before it reached the client")
        << day.addSecs(3600) << day.addSecs(20) << true;
    QTest::newRow("fall back") << DateValue::Make(2026, 10, 25, 2, 59, 50) << DateValue::Make(2026, 10, 25, 2, 0, 10)
                               << false;
}

void TestSettingsView::clientSettingsReachTheClients()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(bool, away);
    // LastSettingsUpdate starts on a date older than every clock value in the rows.
    const qint32 computer = m_db->Add(QStringLiteral("Computers"),
                                      {{QStringLiteral("Num"), 1},
                                       {QStringLiteral("IP"), ClientIP()},
                                       {QStringLiteral("LastSettingsUpdate"), DateValue::Make(2026, 3, 1)}});
    Clock::SetNow(first);
    ClientSim client;
    // Connects the simulated client from the client address to the window's listener port in
    // Control mode.
    const auto start = [&] {
        QString err;
        QVERIFY2(client.Start(QHostAddress(ClientIP()),
                              static_cast<quint16>(m_window->Control()->GetListenerPort()),
                              ClientSim::Mode::Control,
                              err),
                 qPrintable(err));
    };
    // Counts messages with header 3, which is the header the settings copy carries in this test.
    const auto settingsSent = [&] {
        return std::count_if(client.ReceivedMessages().cbegin(),
                             client.ReceivedMessages().cend(),
                             [](const ClientSim::Received &Message) { return Message.Header == 3; });
    };
    // Two state reports: a settings copy that still looks stale would be sent at each.
    const auto report = [&] {
        for (int i = 0; i < 2; ++i) {
            QString err;
            // Each report is request 30 with " 0" as its text, sent through the simulated client.
            QVERIFY2(client.SendRequest(QStringLiteral("127.0.0.1"), 30, QStringLiteral(" 0"), err), qPrintable(err));
        }
    };
    if (!away) {
        start();
    }
    OpenSettings();
    auto *tree = Find<QTreeWidget>(QStringLiteral("SettingsTree"));
    // Top-level item 1 is the clients page, whose tool path field is filled below.
    tree->setCurrentItem(tree->topLevelItem(1));
    auto *tool = Find<ExecutibleFile>(QStringLiteral("ExecutibleFile"))->findChild<QLineEdit *>();
    QTest::keyClicks(tool, QStringLiteral("C:\\admin.exe"));
    Save();
    if (!away) {
        QVERIFY(client.WaitForReceived(1));
        QCOMPARE(client.ReceivedMessages().first().Header, quint8(3));
        // The settings copy carries the tool path between its separators.
        QCOMPARE(client.ReceivedMessages().first().Message, QStringLiteral("|C:\\admin.exe|| 0|"));
        // The computer's LastSettingsUpdate takes the clock's current time, which is first.
        QCOMPARE(
            DateValueOf(*m_db->Record(QStringLiteral("Computers"), computer), QStringLiteral("LastSettingsUpdate")),
            Clock::Now());
    }
    Clock::SetNow(second, Clock::RealTime::Stays);
    if (away) {
        // In the away row, the client first connects after the clock has changed, so it first gets
        // the copy on its reports.
        start();
    }
    report();
    // Exactly one copy, whichever way the clock moved: the one sent at the save, or in the away
    // row the one sent on the first report.
    QCOMPARE(settingsSent(), 1);
    // Adding x to the path and saving makes a second copy, which goes out only once more.
    QTest::keyClicks(tool, QStringLiteral("x"));
    Save();
    report();
    QCOMPARE(settingsSent(), 2);
    QCOMPARE(client.ReceivedMessages().last().Message, QStringLiteral("|C:\\admin.exex|| 0|"));
}

// The sales view is the operator's F4 tab; a sale is stored at once and lights no save button.
void TestSettingsView::servicesTab()
{
    // The service type is picked in the list by its record id, which the combo holds as item data.
    const qint32 type = m_db->Add(QStringLiteral("ServiceTypes"), {{QStringLiteral("Name"), QStringLiteral("Кофе")}});
    QTest::keyClick(m_window.get(), Qt::Key_F4);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("ServicesFrame"));
    QVERIFY(Find<QWidget>(QStringLiteral("ServicesFrame"))->isVisible());
    QComboBox *types = Find<RecordsCombo>(QStringLiteral("ServicesList"))->ComboBox();
    types->setCurrentIndex(types->findData(type));
    Find<Numeric>(QStringLiteral("sAmount"))->TextBox()->setText(QStringLiteral("2"));
    // Yes answers the confirmation asked on adding.
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    Find<QPushButton>(QStringLiteral("btnAdd"))->click();
    // The sale is stored at once.
    QCOMPARE(m_db->All(QStringLiteral("Services"))->Count(), 1);
    QVERIFY(!Find<QPushButton>(QStringLiteral("ApplyButton"))->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
}

void TestSettingsView::openingIsNoEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F3 desktops") << int(Qt::Key_F3);
    QTest::newRow("F4 services") << int(Qt::Key_F4);
    QTest::newRow("F5 statistics") << int(Qt::Key_F5);
    QTest::newRow("F9 settings") << int(Qt::Key_F9);
}

// A view filled with what a club has, opened twice and left without an edit: nothing to save.
void TestSettingsView::openingIsNoEdit()
{
    QFETCH(int, key);
    // A clients info string, a computer, a desktop and a rate give each view records to load.
    SetClientsInfoString(QStringLiteral("Добро пожаловать!|Правила клуба"));
    m_db->AddComputer(1, QStringLiteral("Касса"));
    m_db->AddDesktop(QStringLiteral("Рабочий стол"));
    m_db->AddRate(QStringLiteral("Дневной"), 0, 70);
    // In the second round the view has already been loaded once, and opening it again must still
    // not enable saving.
    for (int round = 0; round < 2; ++round) {
        if (key == Qt::Key_F9) {
            OpenSettings();
        } else {
            QTest::keyClick(m_window.get(), Qt::Key(key));
        }
        QVERIFY(m_window->CurrentKey() != QStringLiteral("MainFrame"));
        QVERIFY(!Find<QPushButton>(QStringLiteral("ApplyButton"))->isEnabled());
        if (key == Qt::Key_F9) {
            auto *settings = Find<SettingsFrame>(QStringLiteral("SettingsFrame"));
            // Every settings page is shown in turn, and the failure message names the page that
            // enables the button.
            for (const SettingsPage *page : settings->Pages()) {
                settings->ShowSettingsPage(page->Key());
                QVERIFY2(!Find<QPushButton>(QStringLiteral("ApplyButton"))->isEnabled(), qPrintable(page->Key()));
            }
        }
        // F2 returns to the main view, so each round starts from the same state.
        QTest::keyClick(m_window.get(), Qt::Key_F2);
        QCOMPARE(m_window->CurrentKey(), QStringLiteral("MainFrame"));
    }
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// Nothing stored: every tab is shown whole, within the screen.
void TestSettingsView::firstStartShowsEveryTab()
{
    // Deleting the window's stored key tree makes the restart behave as a first start.
    RegistrySerilize::DeleteRegistryKeyTree(RegistrySerilize::GetCompanyName(),
                                            RegistrySerilize::GetControlKey(QStringLiteral("MainForm")));
    Restart();
    const auto *tabs = Find<QTabBar>(QStringLiteral("MainTab"));
    QVERIFY(!m_window->isMaximized());
    // The tab bar is at least as wide as it asks for, and its last tab ends inside it.
    QVERIFY2(tabs->width() >= tabs->sizeHint().width(), qPrintable(QString::number(tabs->width())));
    QVERIFY(tabs->tabRect(tabs->count() - 1).right() < tabs->width());
    // The window frame lies within the available area of the 1366×768 screen that main configures.
    QVERIFY(m_window->screen()->availableGeometry().contains(m_window->frameGeometry()));
    // The next start keeps what the operator made of it.
    m_window->resize(m_window->width() + 37, m_window->height() + 21);
    const QSize chosen = m_window->size();
    Restart();
    QCOMPARE(m_window->size(), chosen);
}

void TestSettingsView::layoutComesBack_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("list");
    // view is the mode frame to show; page is a settings page, or empty; container names a
    // SmartControlsContainer to move; list names a tree view, or is empty to mean every tree view
    // of the owner.
    QTest::newRow("desktops separator") << QStringLiteral("DesktopFrame") << QString() << QStringLiteral("Container")
                                        << QString();
    QTest::newRow("settings separator") << QStringLiteral("SettingsFrame") << QString()
                                        << QStringLiteral("SmartControlsContainer") << QString();
    QTest::newRow("clients separator") << QStringLiteral("SettingsFrame") << QStringLiteral("ClientsSettings")
                                       << QStringLiteral("SmartControlsContainer") << QString();
    QTest::newRow("computers columns") << QStringLiteral("SettingsFrame") << QStringLiteral("ComputersSettings")
                                       << QString() << QStringLiteral("ComputersList");
    // The statistics view moves no separator and checks every tree view it holds.
    QTest::newRow("statistics columns") << QStringLiteral("StatisticFrame") << QString() << QString() << QString();
}

// Move, close, create, compare: each layout the operator made comes back as it was, saved or not.
void TestSettingsView::layoutComesBack()
{
    QFETCH(QString, view);
    QFETCH(QString, page);
    QFETCH(QString, container);
    QFETCH(QString, list);
    const auto show = [&] {
        // Every show uses the same window size, so the widths read back compare equal.
        m_window->resize(1200, 700);
        if (view == QStringLiteral("SettingsFrame")) {
            OpenSettings();
        } else {
            QVERIFY(m_window->ShowModeFrame(view));
        }
        if (!page.isEmpty()) {
            Find<SettingsFrame>(QStringLiteral("SettingsFrame"))->ShowSettingsPage(page);
        }
    };
    // The owner is the page's frame for a settings page (ClientsSettings becomes
    // ClientsSettingsFrame), and otherwise the view itself.
    const QString ownerName = page.isEmpty() ? view : page + QStringLiteral("Frame");
    // Builds a text of the separator position, then logical index:size@visual index for each
    // column but the last. With four columns it reads "0:40@2 1:53@0 2:66@1" after the changes
    // below.
    const auto layout = [&] {
        QWidget *owner = Find<QWidget>(ownerName);
        QStringList parts;
        if (!container.isEmpty()) {
            const auto *bar = owner->findChild<SmartControlsContainer *>(container);
            parts << QString::number(bar->SeparatorPosition());
        }
        const QList<QTreeView *> lists = list.isEmpty() ? owner->findChildren<QTreeView *>()
                                                        : QList<QTreeView *>{owner->findChild<QTreeView *>(list)};
        for (const QTreeView *tree : lists) {
            const QHeaderView *header = tree->header();
            // The stretched last section follows the list's width.
            for (int i = 0; i < header->count() - 1; ++i) {
                parts << QStringLiteral("%1:%2@%3").arg(i).arg(header->sectionSize(i)).arg(header->visualIndex(i));
            }
        }
        return parts.join(QLatin1Char(' '));
    };
    show();
    QWidget *owner = Find<QWidget>(ownerName);
    QVERIFY(owner);
    if (!container.isEmpty()) {
        auto *bar = owner->findChild<SmartControlsContainer *>(container);
        // 5880 is set and read back before closing, so the value compared later is one the
        // container took.
        bar->SetSeparatorPosition(5880);
        QCOMPARE(bar->SeparatorPosition(), 5880);
    }
    const QList<QTreeView *> lists =
        list.isEmpty() ? owner->findChildren<QTreeView *>() : QList<QTreeView *>{owner->findChild<QTreeView *>(list)};
    for (QTreeView *tree : lists) {
        QHeaderView *header = tree->header();
        for (int i = 0; i < header->count() - 1; ++i) {
            // Each column but the stretched last gets the width 40 + 13·i, so no two columns share
            // a width.
            header->resizeSection(i, 40 + 13 * i);
        }
        if (header->count() > 2) {
            // With more than two columns, the first is moved to just before the last.
            header->moveSection(0, header->count() - 2);
        }
    }
    const QString before = layout();
    // The text must not be empty, so the test compares something.
    QVERIFY(!before.isEmpty());
    // The close box, with no save before it.
    QVERIFY(m_window->close());
    // The layout must come back in a new window, from what the close stored.
    Restart();
    show();
    QCOMPARE(layout(), before);
}

void TestSettingsView::dialogTabOrder_data()
{
    QTest::addColumn<QString>("page");
    // What may come out of reading order: the address's option button follows the address, which
    // the number leads to.
    QTest::addColumn<QStringList>("allowed");
    // The first inputs the walk must pass, in this order.
    QTest::addColumn<QStringList>("leads");
    QTest::newRow("computer") << QStringLiteral("ComputersSettings") << QStringList{QStringLiteral("opCompIP")}
                              << QStringList{QStringLiteral("ComputerID/TextBox"),
                                             QStringLiteral("IPNum0"),
                                             QStringLiteral("IPNum1"),
                                             QStringLiteral("IPNum2"),
                                             QStringLiteral("IPNum3"),
                                             QStringLiteral("opCompIP"),
                                             QStringLiteral("chName"),
                                             QStringLiteral("OK"),
                                             QStringLiteral("Cancel")};
    // The card dialog only needs to start at its Text input.
    QTest::newRow("card") << QStringLiteral("CardsSettings") << QStringList() << QStringList{QStringLiteral("Text")};
}

// Tab walks a dialog's inputs in reading order: row by row, left to right, then back to the first.
void TestSettingsView::dialogTabOrder()
{
    QFETCH(QString, page);
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, leads);
    OpenSettings();
    auto *settings = Find<SettingsFrame>(QStringLiteral("SettingsFrame"));
    settings->ShowSettingsPage(page);
    // Yes answers the question the card page asks before its dialog opens.
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    QStringList walked;
    QStringList outOfOrder;
    // The dialog is modal, so the walk runs on a zero-delay timer inside its loop, and the Add
    // click below returns only once the timer closes the dialog.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        QPoint last(-1, -1);
        QList<QWidget *> seen;
        // The walk takes at most 40 steps and stops when focus returns to a widget already seen,
        // which is where Tab wraps around.
        for (int step = 0; step < 40; ++step) {
            QWidget *focus = QApplication::focusWidget();
            if (seen.contains(focus)) {
                break;
            }
            seen << focus;
            // An input's inner box is named after the input ("ComputerID/TextBox").
            const QString name = focus->parentWidget() == dialog || focus->objectName() != QStringLiteral("TextBox")
                                     ? focus->objectName()
                                     : focus->parentWidget()->objectName() + QLatin1Char('/') + focus->objectName();
            walked << name;
            const QRect place(focus->mapTo(dialog, QPoint(0, 0)), focus->size());
            // One row: the centres lie within half a control's height of each other.
            const QPoint here(place.center().y(), place.left());
            const bool sameRow = qAbs(here.x() - last.x()) <= place.height() / 2;
            // A control is out of order unless it is the first, lies on a lower row, lies further
            // right on the same row, or is in allowed.
            if (last.x() >= 0 && !(here.x() > last.x() && !sameRow) && !(sameRow && here.y() > last.y())
                && !allowed.contains(name)) {
                outOfOrder << name;
            }
            last = here;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        dialog->close();
    });
    Find<QWidget>(page + QStringLiteral("Frame"))->findChild<QPushButton *>(QStringLiteral("Add"))->click();
    // Drains the question's record, so cleanup finds nothing from this test.
    MessageBox::TakeRecords();
    QVERIFY2(outOfOrder.isEmpty(), qPrintable(walked.join(u' ') + QStringLiteral(" / ") + outOfOrder.join(u' ')));
    // The walk's first entries must equal leads, in order.
    QCOMPARE(walked.mid(0, leads.size()), leads);
}

void TestSettingsView::screenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("minimum") << QSize(600, 322);
}

// Every view and settings page at the sizes a club's screens give, into the folder QM_SCREENSHOTS
// names, to be looked at.
void TestSettingsView::screenshots()
{
    QFETCH(QSize, size);
    // The test is skipped unless QM_SCREENSHOTS names a folder, so ordinary runs write no images.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOTS");
    if (folder.isEmpty()) {
        QSKIP("QM_SCREENSHOTS names no folder");
    }
    // Three computers, two desktops and a rate are added; Restart loads them into a new window
    // before the grabs.
    for (int num = 1; num <= 3; ++num) {
        m_db->AddComputer(num, num == 1 ? QStringLiteral("Касса") : QStringLiteral("Зал %1").arg(num));
    }
    m_db->AddDesktop(QStringLiteral("Рабочий стол"));
    m_db->AddDesktop(QStringLiteral("Интернет и игры"));
    m_db->AddRate(QStringLiteral("Дневной"), 0, 70);
    Restart();
    m_window->resize(size);
    const auto grab = [&](const QString &Name) {
        // The layouts the switch asked for are done first, as the running program's loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The file name carries the window's actual width and height, for example
        // MainFrame-1366x768.png.
        QVERIFY(m_window->grab().save(
            QStringLiteral("%1/%2-%3x%4.png").arg(folder, Name).arg(m_window->width()).arg(m_window->height())));
    };
    for (const char *view : {"MainFrame", "DesktopFrame", "ServicesFrame", "StatisticFrame"}) {
        QVERIFY(m_window->ShowModeFrame(QString::fromLatin1(view)));
        grab(QString::fromLatin1(view));
    }
    OpenSettings();
    auto *settings = Find<SettingsFrame>(QStringLiteral("SettingsFrame"));
    for (const SettingsPage *page : settings->Pages()) {
        settings->ShowSettingsPage(page->Key());
        grab(page->Key());
    }
    // The dialogs keep their own size; the card dialog asks first whether to add one.
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    for (const char *page : {"ComputersSettings", "CardsSettings"}) {
        settings->ShowSettingsPage(QString::fromLatin1(page));
        // Each dialog is modal, so it is grabbed and closed on a zero-delay timer inside its loop,
        // and saved as the page's name followed by -dialog.png.
        QTimer::singleShot(0, this, [folder, page] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QVERIFY(dialog->grab().save(QStringLiteral("%1/%2-dialog.png").arg(folder, QString::fromLatin1(page))));
            dialog->close();
        });
        Find<QWidget>(QString::fromLatin1(page) + QStringLiteral("Frame"))
            ->findChild<QPushButton *>(QStringLiteral("Add"))
            ->click();
    }
    MessageBox::TakeRecords();
}

// On the offscreen platform the screen is that of a club's usual monitor, 1366 × 768, so that the
// first start's size is measured against it.
int main(int argc, char *argv[])
{
    // The folder lives until main returns, so the screen file lasts as long as the application.
    QTemporaryDir screens;
    const QString config = screens.filePath(QStringLiteral("screens.json"));
    // The screen is configured only when the run already uses the offscreen platform.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("offscreen")) {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens":[{"name":"club","x":0,"y":0,"width":1366,"height":768,)"
                          R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                   < 0) {
            qWarning("%s", qPrintable(file.errorString()));
            return 1;
        }
        file.close();
        // The configfile option makes the offscreen platform read its screen list from the file,
        // and it must be set before QApplication is made.
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.toUtf8());
    }
    QApplication app(argc, argv);
    TestSettingsView test;
    // qExec runs the slots in declaration order, calling init and cleanup around each one.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsview.moc"
