/*
 * Drives the commands of the computers panel (ComputersFrame and its ComputerCommands) against the
 * club database through DbSeanceData. It checks which computers each command's selection dialog
 * offers and preselects, ending seances at the confirmed moment, cancellation stopping at a
 * refused delete, a move keeping its traffic, reboot and shutdown, and the behaviour while the
 * database server is stopped. StartPanel builds the panel after the fixture's init, and every
 * tile's client state comes from m_clientStates through QueryUserState. Each dialog is driven by a
 * zero-delay timer queued before the command that opens it, because the command blocks in the
 * dialog's modal loop. The server-stop tests run only on ODBC.
 */
#include "core/databaselink.h"
#include "core/historytexts.h"
#include "dialogfixture.h"
#include "mainlogtext.h"
#include "memoryseancedata.h"
#include "seances/computercommands.h"
#include "seances/computercontrol.h"
#include "seances/computersbuttons.h"
#include "seances/computersframe.h"
#include "seances/dbseancedata.h"
#include "seances/frmaddseance.h"
#include "seances/frmalterseance.h"
#include "seances/frmmoveseance.h"
#include "seances/frmpayment.h"
#include "seances/frmselectcomputers.h"
#include "seances/tiledecision.h"

#include <QElapsedTimer>
#include <QMenu>

namespace
{
QString IP(qint32 Num)
{
    return QStringLiteral("127.0.0.%1").arg(Num);
}

// A command of the panel run for the computer clicked.
using Command = std::function<void(ComputerCommands &, qint32)>;

// The entries of a selection grid: enabled and selected computer numbers.
struct Offered
{
    QString Title;
    QList<qint32> Enabled;
    QList<qint32> Selected;
};

// Runs the command and reads the dialog it shows, which is then closed; no title when it shows none.
Offered RunCommand(const std::function<void()> &Command)
{
    // The timer belongs to guard, which dies when this function returns. If Command opens no
    // dialog and runs no event loop, the pending timer dies with it and the result stays empty.
    Offered offered;
    QObject guard;
    QTimer::singleShot(0, &guard, [&offered] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        offered.Title = dialog->windowTitle();
        const auto *grid = DialogFixture::Child<ComputersButtons>(dialog, QStringLiteral("ComputersButtons"));
        // The buttons are read in grid order, which the data rows give as ascending lists.
        for (const auto &button : *grid->Buttons()) {
            if (button->Enabled()) {
                offered.Enabled.append(button->ComputerNum());
            }
            if (button->Selected()) {
                offered.Selected.append(button->ComputerNum());
            }
        }
        // Rejecting lets Command return, so the command sees a cancelled dialog.
        dialog->reject();
    });
    Command();
    return offered;
}

// Confirms the selection dialog that the command shows, after choosing Nums besides the clicked one.
void ConfirmSelection(const QList<qint32> &Nums)
{
    // With no dialog given, the steps act on the modal widget that is active when the timer fires,
    // which is the selection dialog the command opened.
    DialogFixture::WhenShown<frmSelectComputers>(nullptr, [Nums](frmSelectComputers *Dialog) {
        auto *grid = DialogFixture::Child<ComputersButtons>(Dialog, QStringLiteral("ComputersButtons"));
        for (qint32 num : Nums) {
            grid->SetButtonSelected(num, true);
        }
        DialogFixture::Click(Dialog, QStringLiteral("Apply"));
    });
}
} // namespace

// Lets a Command be a column of QTest data.
Q_DECLARE_METATYPE(Command)

// The commands of the computers panel on the club's database, on both engines: computers 1 to 10,
// each with a tile whose client answers from 127.0.0.N (on line: the state the suite sets).
class TestComputerCommands : public DialogFixture
{
    Q_OBJECT

private slots:

    void init()
    {
        DialogFixture::init();
        // The night rate used by the reserves and night seances below.
        m_nightRate = Db().AddRate(QStringLiteral("Ночной"), 1, 300);
        m_clientStates.clear();
        // The library's own box for a refused delete, as the program shows it.
        Rollstrake::Root::SetDeleteErrorHandler(
            [](const QString &Text, const QString &Title) { MessageBox::Critical(nullptr, Title, Text); });
    }

    void cleanup()
    {
        // The panel goes before the fixture closes the database, and the delete handler is cleared
        // so it does not outlive the test.
        m_panel.reset();
        Rollstrake::Root::SetDeleteErrorHandler(nullptr);
        DialogFixture::cleanup();
    }

    // The database server stopped under the panel and started again: OK of a dialog that was open,
    // the tile's menu and a command each say in one box that the database is away, with the driver's
    // text, and the log has them and the loss once; the refresh keeps the tiles; once the server is
    // back, a refresh opens the connection again and the command opens its dialog.
    void databaseAwayIsSaid()
    {
        if (!TestDatabase::IsOdbc()) {
            QSKIP("an embedded database file is never away");
        }
        DatabaseLink::Watch();
        StartPanel({1});
        ComputerControl *control = m_panel->Control(1);
        QStringList told;
        // Each change of the link is recorded, and exactly one "away" and then one "back" are
        // expected.
        connect(&DatabaseLink::Instance(), &DatabaseLink::Changed, m_panel.get(), [&told](bool Away, const QString &) {
            told.append(Away ? QStringLiteral("away") : QStringLiteral("back"));
        });
        TestDatabase::ServerRestart restart;
        QString err;
        // Queued before the add command: the server stops while the dialog is open, and OK gets
        // one box while the dialog stays up.
        WhenShown<frmAddSeance>(nullptr, [&](frmAddSeance *Dialog) {
            QVERIFY2(TestDatabase::StopServer(QStringLiteral("fast"), err), qPrintable(err));
            restart.Stopped = true;
            AnswerBoxes();
            Click(Dialog, QStringLiteral("Apply"));
            QVERIFY(Dialog->isVisible());
        });
        emit control->QueryToAddSeance();
        // Neither a menu nor a dialog opens while the database is away.
        QTimer popupGuard;
        connect(&popupGuard, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                QFAIL("the menu opened");
            }
        });
        popupGuard.start(100);
        // Two more boxes are expected, one from the menu and one from the second command, three in
        // all with Apply's; the refresh adds none.
        AnswerBoxes(2);
        control->ShowComputerMenu(control->mapToGlobal(QPoint(1, 1)));
        emit control->QueryToAddSeance();
        m_panel->RefreshAll();
        const QString away = DatabaseLink::AwayText(QString());
        const QStringList boxes = Boxes();
        QCOMPARE(boxes.size(), 3);
        for (const QString &box : boxes) {
            // Each box is the away text followed by the driver's own text, so it must be longer
            // than the bare prefix.
            QVERIFY2(box.startsWith(away) && box.size() > away.size(), qPrintable(box));
        }
        const QStringList log = MainLogEntries();
        // Three boxes, but the loss itself is logged only once.
        QCOMPARE(log.filter(QStringLiteral("! Потеряно соединение с базой данных: ")).size(), 1);
        // The driver's text follows on the box's second line.
        QCOMPARE(log.filter(QStringLiteral("! ") + away.trimmed()).size(), 3);
        QCOMPARE(told, QStringList{QStringLiteral("away")});

        QVERIFY2(TestDatabase::StartServer(err), qPrintable(err));
        restart.Stopped = false;
        QElapsedTimer back;
        back.start();
        // Polls for up to 60 s, and each pass refreshes, because the refresh is what reopens the
        // connection.
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_panel->RefreshAll();
                return !Rollstrake::Root::IsConnectionLost();
            },
            60000));
        qInfo("the refresh had the database back %lld ms after the server's start", back.elapsed());
        QCOMPARE(told, (QStringList{QStringLiteral("away"), QStringLiteral("back")}));
        QVERIFY(MainLogEntries().contains(QStringLiteral("i Соединение с базой данных восстановлено")));
        bool opened = false;
        // opened becomes true only if the dialog shows; the steps leave it open, so WhenShown
        // rejects it.
        WhenShown<frmAddSeance>(nullptr, [&opened](frmAddSeance *) { opened = true; });
        emit control->QueryToAddSeance();
        QVERIFY(opened);
        QCOMPARE(Boxes(), QStringList());
    }

    void okWhileTheDatabaseIsAway_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Новый сеанс") << QStringLiteral("add");
        QTest::newRow("Длительность сеанса, a sum typed") << QStringLiteral("alter");
        QTest::newRow("Оплата") << QStringLiteral("payment");
    }

    // The database server stops under an open dialog: OK gets the one box that says that the
    // database is away, logged once, and the dialog stays open with the computer chosen and the sum
    // shown; nothing is written.
    void okWhileTheDatabaseIsAway()
    {
        QFETCH(QString, dialog);
        if (!TestDatabase::IsOdbc()) {
            QSKIP("an embedded database file is never away");
        }
        // Only the alter row needs a seance on computer 1: it began 30 minutes ago for 60 minutes
        // and is paid 30. It is still the only seance there at the end.
        const qint32 seance =
            dialog == QStringLiteral("alter") ? AddSeance(1, DayRate, Now.addSecs(-30 * Minute), 60, 30) : 0;
        if (dialog == QStringLiteral("payment")) {
            // With card payment on, OK of the add dialog opens the payment dialog, as the payment
            // row's steps expect.
            SetConfigValue(QStringLiteral("CardPayEnabled"), QStringLiteral("1"));
        }
        StartPanel({});
        // Later log lines are counted from here, so entries from setup do not count.
        const qsizetype logged = MainLogEntries().size();
        TestDatabase::ServerRestart restart;
        QStringList boxes;
        // OK in Dialog once the server has stopped; the dialog's state before and after.
        const auto okAway = [&restart, &boxes](QWidget *Dialog, QWidget *Seance, const QString &Sum) {
            auto *grid = Child<ComputersButtons>(Seance, QStringLiteral("ComputersButtons"));
            const auto state = [grid, Dialog, &Sum] {
                return QStringLiteral("%1 selected, 1 %2, %3 shown")
                    .arg(grid->GetSelectedCount())
                    .arg(grid->ButtonEnable(1) ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                    .arg(Sum.isEmpty() ? 0 : DialogFixture::Sum(Dialog, Sum));
            };
            const QString before = state();
            QString err;
            QVERIFY2(TestDatabase::StopServer(QStringLiteral("fast"), err), qPrintable(err));
            restart.Stopped = true;
            AnswerBoxes(2);
            Click(Dialog, QStringLiteral("Apply"));
            boxes = Boxes();
            QVERIFY(Dialog->isVisible());
            QCOMPARE(state(), before);
        };
        if (dialog == QStringLiteral("alter")) {
            WhenShown<frmAlterSeance>(nullptr, [&okAway](frmAlterSeance *Dialog) {
                Click(Dialog, QStringLiteral("ActiveSum"));
                // The typed price makes the sum positive before the server stops. Focus then
                // leaves the box with a tab reason.
                QLineEdit *price = Child<Numeric>(Dialog, QStringLiteral("Price"))->TextBox();
                price->setFocus();
                PressKeys(price, QStringLiteral("A40"));
                Child(Dialog, QStringLiteral("ActiveSum"))->setFocus(Qt::TabFocusReason);
                QVERIFY(Sum(Dialog, QStringLiteral("Price")) > 0);
                okAway(Dialog, Dialog, QStringLiteral("Price"));
            });
            m_panel->Commands().AlterSeance(1);
        } else {
            WhenShown<frmAddSeance>(nullptr, [this, &okAway, &dialog, &boxes](frmAddSeance *Dialog) {
                ChooseDesktop(Dialog, Standard);
                if (dialog == QStringLiteral("add")) {
                    okAway(Dialog, Dialog, QStringLiteral("Price"));
                    return;
                }
                // The payment's own OK, once the seance's OK has opened it.
                WhenShown<frmPayment>(nullptr, [&okAway, &boxes, Dialog](frmPayment *Payment) {
                    okAway(Payment, Dialog, QString());
                    // Boxes() empties the records, so the boxes from OK are kept and any box from
                    // Cancel is added to them for the single-box check.
                    const QStringList paymentBoxes = boxes;
                    Click(Payment, QStringLiteral("Cancel"));
                    boxes = paymentBoxes + Boxes();
                });
                Click(Dialog, QStringLiteral("Apply"));
                QVERIFY(Dialog->isVisible());
            });
            m_panel->Commands().AddSeance(1);
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(DatabaseLink::AwayText(QString())), qPrintable(boxes.first()));
        const QStringList lines = MainLogEntries().mid(logged);
        QCOMPARE(lines.filter(QStringLiteral("! ") + DatabaseLink::AwayText(QString()).trimmed()).size(), 1);
        QString err;
        QVERIFY2(TestDatabase::StartServer(err), qPrintable(err));
        restart.Stopped = false;
        // Waits up to 60 s for the link, so the checks below read from a working database.
        QVERIFY(QTest::qWaitFor([] { return DatabaseLink::AtHand(); }, 60000));
        // Nothing was written: the seance count is the one set up, and the history stays empty.
        QCOMPARE(SeancesOf(1).size(), seance == 0 ? 0 : 1);
        QCOMPARE(History(1), QStringList());
    }

    void offersWhatEachCommandAllows_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<qint32>("clicked");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<qint32>>("enabled");
        QTest::addColumn<QList<qint32>>("selected");
        // The day moment is the fixture's clock time at 14:20; 23:30 lies inside the night of the
        // 5th, which runs from 23:00 to 08:00.
        const QDateTime day = At(5, 14, 20);
        const QDateTime night = At(5, 23, 30);
        // Computers with no seance, no reserve and no client on line.
        const QList<qint32> idle{4, 5, 6, 7, 8, 9, 10};
        using namespace std::placeholders;
        // Only 1 and 2 run seances; the clicked 1 comes preselected.
        QTest::newRow("end") << Command(std::bind(&ComputerCommands::BreakStopSeance, _1, _2, false)) << 1 << day
                             << QStringLiteral("Завершение сеансов") << QList<qint32>{1, 2} << QList<qint32>{1};
        // The clicked 4 has no seance, so nothing is preselected, yet 1 and 2 are still offered.
        QTest::newRow("cancel, clicked without a seance")
            << Command(std::bind(&ComputerCommands::BreakStopSeance, _1, _2, true)) << 4 << day
            << QStringLiteral("Отмена сеансов") << QList<qint32>{1, 2} << QList<qint32>();
        QTest::newRow("cancel reserves") << Command(&ComputerCommands::BreakReserveNight) << 3 << day
                                         << QStringLiteral("Отмена резерва ночи") << QList<qint32>{3}
                                         << QList<qint32>{3};
        QTest::newRow("reboot") << Command(std::bind(&ComputerCommands::RebootShutdown, _1, _2, false)) << 2 << day
                                << QStringLiteral("Перегрузить компьютеры") << QList<qint32>{1, 2, 3}
                                << QList<qint32>{2};
        QTest::newRow("shut down, clicked off line")
            << Command(std::bind(&ComputerCommands::RebootShutdown, _1, _2, true)) << 5 << day
            << QStringLiteral("Выключить компьютеры") << QList<qint32>{1, 2, 3} << QList<qint32>();
        // The clicked 1 is busy, so nothing is preselected; 3, reserved for tonight but free now,
        // is offered with the idle ones.
        QTest::newRow("add, clicked with a seance")
            << Command(&ComputerCommands::AddSeance) << 1 << day << QStringLiteral("Новый сеанс")
            << (QList<qint32>{3} + idle) << QList<qint32>();
        // Only the day seance of 1 is offered for a change of duration, not 2's seance on the
        // night rate.
        QTest::newRow("alter") << Command(&ComputerCommands::AlterSeance) << 1 << day
                               << QStringLiteral("Длительность сеанса") << QList<qint32>{1} << QList<qint32>{1};
        QTest::newRow("edit from a night seance")
            << Command(&ComputerCommands::EditSeancePrefs) << 2 << day << QStringLiteral("Параметры сеанса")
            << QList<qint32>{2} << QList<qint32>{2};
        // 3 already holds tonight's reserve and 2's seance runs past the night, so neither is
        // offered.
        QTest::newRow("reserve, clicked reserved")
            << Command(&ComputerCommands::ReserveNight) << 3 << day << QStringLiteral("Резервирование ночи")
            << (QList<qint32>{1} + idle) << QList<qint32>();
        QTest::newRow("night seances at night") << Command(&ComputerCommands::StartReservedSeance) << 4 << night
                                                << QStringLiteral("Запуск ночного сеанса") << idle << QList<qint32>{4};
        QTest::newRow("activate at night")
            << Command(&ComputerCommands::StartReservedNight) << 3 << night << QStringLiteral("Активация резерва ночи")
            << QList<qint32>{3} << QList<qint32>{3};
        // In the day both night commands open no dialog, so every expected value is empty.
        QTest::newRow("night seances in the day") << Command(&ComputerCommands::StartReservedSeance) << 4 << day
                                                  << QString() << QList<qint32>() << QList<qint32>();
        QTest::newRow("activate in the day") << Command(&ComputerCommands::StartReservedNight) << 3 << day << QString()
                                             << QList<qint32>() << QList<qint32>();
    }

    void offersWhatEachCommandAllows()
    {
        QFETCH(Command, command);
        QFETCH(qint32, clicked);
        QFETCH(QDateTime, moment);
        QFETCH(QString, title);
        QFETCH(QList<qint32>, enabled);
        QFETCH(QList<qint32>, selected);
        // 1 runs a day seance and 2 a night seance past the next morning; 3 is reserved tonight; 1 to 3
        // are on line.
        AddSeance(1, DayRate, At(5, 14, 0), 20 * 60, 600);
        AddSeance(2, m_nightRate, At(5, 14, 0), 20 * 60, 300);
        Db().AddReserve(Code(3), Standard, m_nightRate, At(5, 0, 0), true);
        StartPanel({1, 2, 3});
        // The panel loads at the fixture's time; only the command runs at the row's moment.
        Clock::SetNow(moment);
        const Offered offered = RunCommand([&] { command(m_panel->Commands(), clicked); });
        QCOMPARE(offered.Title, title);
        QCOMPARE(offered.Enabled, enabled);
        QCOMPARE(offered.Selected, selected);
        // A dialog cancelled changes nothing.
        QCOMPARE(Count(QStringLiteral("Seances")), 2);
        QCOMPARE(Count(QStringLiteral("NightReserves")), 1);
        QCOMPARE(Count(QStringLiteral("History")), 0);
    }

    void endsSeancesNow_data()
    {
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("confirmed");
        QTest::addColumn<QDateTime>("newEnd");
        QTest::addColumn<qint32>("minutes");
        QTest::addColumn<bool>("running");
        // The wall clock stepped to `confirmed` while the confirmation was open, and a refresh
        // moved the seances with it.
        QTest::addColumn<bool>("stepped");
        // The seance began at 10:00, so ending at 10:37:20 gives 37 whole minutes.
        QTest::newRow("at the moment confirmed")
            << At(5, 11, 0) << At(5, 10, 37, 20) << At(5, 10, 37, 20) << 37 << true << false;
        // The seance ended at 10:40, before the 10:41 confirmation: its end stays and it counts 40
        // minutes.
        QTest::newRow("ended while the confirmation was open")
            << At(5, 10, 40) << At(5, 10, 41) << At(5, 10, 40) << 40 << false << false;
        // The refresh moves the seance an hour on, to 11:00–12:00, so ending at 11:37:20 again
        // gives 37 minutes.
        QTest::newRow("the clock an hour on while the confirmation was open")
            << At(5, 11, 0) << At(5, 11, 37, 20) << At(5, 11, 37, 20) << 37 << true << true;
    }

    void endsSeancesNow()
    {
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, confirmed);
        QFETCH(QDateTime, newEnd);
        QFETCH(qint32, minutes);
        QFETCH(bool, running);
        QFETCH(bool, stepped);
        const QDateTime begin = At(5, 10, 0);
        const qint32 seance = Db().AddSeance(Code(1), Standard, DayRate, begin, end);
        // The client runs the seance: the changed end is sent to it at the refresh.
        m_clientStates.insert(IP(1), seance);
        // The panel starts at the moment of the first row's confirmation.
        Clock::SetNow(At(5, 10, 37, 20));
        StartPanel({});
        QList<qint32> sent;
        // Connected after StartPanel's handler, which already answers success; this one only
        // records the computer sent.
        connect(m_panel.get(),
                &ComputersFrame::BeginSeance,
                m_panel.get(),
                [&sent](qint32 &Num, SeanceData::Seance &, bool &, bool &) { sent.append(Num); });
        QStringList reboots;
        connect(m_panel.get(), &ComputersFrame::Reboot, m_panel.get(), [&reboots](QString &Ip, bool &) {
            reboots.append(Ip);
        });
        WhenShown<frmSelectComputers>(nullptr, [&](frmSelectComputers *Dialog) {
            Clock::SetNow(confirmed, stepped ? Clock::RealTime::Stays : Clock::RealTime::Follows);
            if (stepped) {
                m_panel->RefreshAll();
            }
            Click(Dialog, QStringLiteral("Apply"));
        });
        // Through the tile's menu.
        m_panel->Control(1)->Menu()->findChild<QAction *>(QStringLiteral("mnuComputerStopSeance"))->trigger();
        QCOMPARE(SeanceValue(seance, QStringLiteral("Duration")), minutes);
        QCOMPARE(SeanceEnd(seance), newEnd);
        QCOMPARE(History(1), QStringList{QStringLiteral("Завершён сеанс.")});
        // The tile refreshes: the client gets the new end, or, the seance being over, is rebooted.
        QCOMPARE(sent, running ? QList<qint32>{1} : QList<qint32>());
        QCOMPARE(reboots, running ? QStringList() : QStringList{IP(1)});
        // Marked changed: the mark goes once the client has the seance again.
        QCOMPARE(m_panel->Control(1)->Tile().Mark(), running ? smNone : smTimes);
    }

    void cancelStopsAtARefusedDelete_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("line");
        QTest::newRow("seances") << QStringLiteral("Seances") << QStringLiteral("DELETE")
                                 << QStringLiteral("Отменён сеанс.");
        QTest::newRow("tonight's reserves") << QStringLiteral("NightReserves") << QStringLiteral("DELETE")
                                            << QStringLiteral("Отменён резерв сегодняшней ночи.");
        QTest::newRow("seances ended") << QStringLiteral("Seances") << QStringLiteral("UPDATE")
                                       << QStringLiteral("Завершён сеанс.");
    }

    // The second of three computers is refused: the first keeps what was done, the rest nothing, and
    // the one box comes once the refused computer's transaction has ended.
    void cancelStopsAtARefusedDelete()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(QString, line);
        const bool seances = table == QStringLiteral("Seances");
        const bool ending = event == QStringLiteral("UPDATE");
        QList<qint32> codes;
        for (qint32 num : {1, 2, 3}) {
            if (seances) {
                // Each seance runs from 14:00 for 60 minutes, paid 30, which gives three payments
                // in all.
                codes.append(AddSeance(num, DayRate, At(5, 14, 0), 60, 30));
            } else {
                codes.append(Db().AddReserve(Code(num), Standard, m_nightRate, At(5, 0, 0), true));
                QString err;
                // Each reserve is paid 300, booked against the reserve rather than a seance.
                QVERIFY2(PaySeance(0, codes.last(), At(5, 12, 0), 0, 300, err), qPrintable(err));
            }
        }
        // Rows of computer 2 in the table are refused for the event.
        QVERIFY(Db().AddRefusal(table, event, QStringLiteral("OLD.Computer = %1").arg(Code(2))));
        StartPanel({});
        // Computer 1 is clicked, and 2 and 3 are added in the selection dialog.
        ConfirmSelection({2, 3});
        AnswerBoxes();
        if (seances) {
            // true cancels the seances and false ends them, as the row titles show.
            m_panel->Commands().BreakStopSeance(1, !ending);
        } else {
            m_panel->Commands().BreakReserveNight(1);
        }
        const QStringList boxes = Boxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(!boxes.first().isEmpty());
        // A cancel removes the first row; an end keeps it.
        QCOMPARE(!Db().Record(table, codes[0]), !ending);
        QVERIFY(Db().Record(table, codes[1]));
        QVERIFY(Db().Record(table, codes[2]));
        if (ending) {
            // The first seance ends now; the refused second keeps its end at 14:00 + 60 minutes.
            QCOMPARE(SeanceEnd(codes[0]), Now);
            QCOMPARE(SeanceEnd(codes[1]), At(5, 15, 0));
        }
        QCOMPARE(History(1), QStringList{line});
        QVERIFY(History(2).isEmpty());
        QVERIFY(History(3).isEmpty());
        // The payments went with the first one only.
        QCOMPARE(Count(QStringLiteral("SeancePays")), ending ? 3 : 2);
    }

    void moveKeepsTheTraffic()
    {
        const auto desktop = Db().Record(QStringLiteral("Desktops"), Standard);
        // The seance's desktop allows internet before any traffic is added.
        SetFieldValue(*desktop, QStringLiteral("IsInternet"), 1);
        QString err;
        QVERIFY2(desktop->Update(err), qPrintable(err));
        // Began 10 minutes ago for 60 minutes, so it still runs on 3 when moved.
        const qint32 seance = AddSeance(3, DayRate, Now.addSecs(-600), 60, 30);
        m_clientStates.insert(IP(3), seance);
        StartPanel({});
        // 700 downloaded and 70 as the second count go onto computer 3's running seance.
        QVERIFY(m_panel->IncreaseCurSeanceTraffic(3, 700, 70));
        WhenShown<frmMoveSeance>(nullptr, [](frmMoveSeance *Dialog) {
            Child<ComputersButtons>(Dialog, QStringLiteral("ComputersButtons"))->SetButtonSelected(7, true);
            Click(Dialog, QStringLiteral("Apply"));
        });
        m_panel->Control(3)->Menu()->findChild<QAction *>(QStringLiteral("mnuComputerMoveSeance"))->trigger();
        QCOMPARE(History(3), QStringList{QStringLiteral("Пересажен сеанс на компьютер №7.")});
        QVERIFY(History(7).isEmpty());
        const ComputerTile &target = m_panel->Control(7)->Tile();
        // The target tile now holds the moved seance's code and its downloaded count; the source
        // tile is left with no remaining time.
        QCOMPARE(target.Traffic().SeanceCode(), seance);
        QCOMPARE(target.Traffic().Downloaded(), Currency(700));
        QVERIFY(target.RemainingMinutes().has_value());
        QVERIFY(!m_panel->Control(3)->Tile().RemainingMinutes().has_value());
    }

    void rebootsAndShutsDownOnLineComputers()
    {
        StartPanel({1, 2, 4});
        QList<QPair<QString, bool>> sent;
        connect(m_panel.get(), &ComputersFrame::Reboot, m_panel.get(), [&sent](QString &Ip, bool &Shutdown) {
            sent.append({Ip, Shutdown});
        });
        // A right click on the background opens the panel's menu.
        m_panel->resize(800, 600);
        m_panel->show();
        QWidget *popup = nullptr;
        // Captures the popup the right click opens and closes it, so mouseClick comes back.
        QTimer::singleShot(0, m_panel.get(), [&] {
            popup = QApplication::activePopupWidget();
            if (popup) {
                popup->close();
            }
        });
        QTest::mouseClick(m_panel.get(), Qt::RightButton, {}, QPoint(790, 590));
        QCOMPARE(popup, m_panel->Menu());
        QAction *shutdownAll = m_panel->Menu()->findChild<QAction *>(QStringLiteral("mnuComputersShutdown"));
        // Answered No, the shutdown sends nothing; answered Yes, it goes to every on-line
        // computer, 1, 2 and 4.
        MessageBox::PrepareAnswer(QMessageBox::No);
        shutdownAll->trigger();
        QVERIFY(sent.isEmpty());
        MessageBox::PrepareAnswer(QMessageBox::Yes);
        shutdownAll->trigger();
        // Taken directly, not through Boxes(), so that icon and title can be checked.
        const auto boxes = MessageBox::TakeRecords();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.first().Icon, QMessageBox::Question);
        QCOMPARE(boxes.first().Title, QStringLiteral("Внимание!"));
        QCOMPARE(boxes.first().Text, QStringLiteral("Выключить все компьютеры?"));
        // Besides the clicked 1 only 4 is chosen, so the reboot skips 2 although it is on line.
        ConfirmSelection({4});
        m_panel->Commands().RebootShutdown(1, false);
        QCOMPARE(
            sent,
            (QList<QPair<QString, bool>>{{IP(1), true}, {IP(2), true}, {IP(4), true}, {IP(1), false}, {IP(4), false}}));
    }

private:
    // The panel with a tile for every computer; the clients of Online answer with their state.
    void StartPanel(const QList<qint32> &Online)
    {
        // An on-line client without a state reports 0; a state already set, such as a seance code,
        // is kept.
        for (qint32 num : Online) {
            if (!m_clientStates.contains(IP(num))) {
                m_clientStates.insert(IP(num), 0);
            }
        }
        m_panel = std::make_unique<ComputersFrame>(m_data, m_feedback);
        connect(m_panel.get(), &ComputersFrame::QueryUserState, m_panel.get(), [this](QString &Ip, qint32 &State) {
            // An address with no entry reports netStateOffline.
            State = m_clientStates.value(Ip, ComputerTile::netStateOffline);
        });
        connect(m_panel.get(),
                &ComputersFrame::BeginSeance,
                m_panel.get(),
                [](qint32 &, SeanceData::Seance &, bool &, bool &Result) { Result = true; });
        m_panel->LoadSettings();
    }

    DbSeanceData m_data;
    RecordingFeedback m_feedback;
    std::unique_ptr<ComputersFrame> m_panel;
    // Client address → state it reports: 0, or the code of the seance it runs.
    QHash<QString, qint32> m_clientStates;
    qint32 m_nightRate = 0;
};

QTEST_MAIN(TestComputerCommands)
#include "tst_computercommands.moc"
