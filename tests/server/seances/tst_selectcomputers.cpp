/*
 * Checks how SelectComputers and the two Mark helpers enable computer buttons against an in-memory
 * seance store. Before each test, init pins the clock at Now and rebuilds the store with six
 * computers, a running day seance, a running night seance and four night records. Each test then
 * builds fresh buttons, runs a selection and reads back the enabled computers as a digit string.
 * The store counts its night and seance reads and can be made to fail them, so the tests can see
 * when checks stop reading and what happens while the database cannot be reached.
 */
#include "clock.h"
#include "core/compbuttons.h"
#include "datevalue.h"
#include "memoryseancedata.h"
#include "seances/selectcomputers.h"

#include <QTest>

namespace
{
// Fixed moment for the clock; the seances made in init start a minute before it and end ten
// minutes after, so both are running at Now.
const QDateTime Now = DateValue::Make(2026, 3, 2, 15, 0, 0);
} // namespace

class TestSelectComputers : public QObject
{
    Q_OBJECT

private:
    // Computers 1 to 6: 1 idle and free, 2 a day seance, 3 a night seance (night state 3),
    // 4 reserved fully paid, 5 reserved with a prepayment, 6 reserve used.
    MemorySeanceData data;

    // Concatenates the numbers of the enabled buttons in the collection's order, so computers 1,
    // 4, 5 and 6 enabled give "1456" and none give an empty string.
    QString Enabled(CompButtons &buttons)
    {
        QString enabled;
        for (const auto &button : buttons) {
            if (button->Enabled()) {
                enabled += QString::number(button->ComputerNum());
            }
        }
        return enabled;
    }

    // Six buttons numbered 1 to 6; the second argument is true for even numbers and the third only
    // for computer 2, which rules expects still to be selected afterwards.
    CompButtons AllComputers()
    {
        CompButtons buttons;
        for (qint32 num = 1; num <= 6; ++num) {
            buttons.Add(num, num % 2 == 0, num == 2);
        }
        return buttons;
    }

private slots:

    void init()
    {
        Clock::SetNow(Now);
        data = MemorySeanceData();
        for (qint32 num = 1; num <= 6; ++num) {
            data.AddComputer(num);
        }
        // Seance 20 on computer 2 and seance 30 on computer 3 both run from 60 seconds before Now
        // to 600 after; only seance 30 is flagged as night.
        data.AddSeance(20, 2, Now.addSecs(-60), Now.addSecs(600));
        data.AddSeance(30, 3, Now.addSecs(-60), Now.addSecs(600));
        data.Seances[30].IsNight = true;
        // Night records keyed by computer number; computers 1 and 2 get none, and the reserve rows
        // expect both of them to be offered.
        data.Nights.insert(3, {3, false, QString()});
        data.Nights.insert(4, {1, true, QStringLiteral("a")});
        data.Nights.insert(5, {2, true, QStringLiteral("b")});
        data.Nights.insert(6, {4, false, QString()});
    }

    void rules_data()
    {
        // Each row gives the eight switches in the order of the comment below, the store's
        // NightTime value and the digits of the computers expected to stay enabled.
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<bool>("nightTime");
        QTest::addColumn<QString>("enabled");
        // checkNight, wantReserve, allowUsedReserve, checkSeance, wantSeance, checkNightSeance,
        // wantNightSeance, onlyAtNight
        using F = QList<bool>;
        // With only the seance check on and a null moment, computers 2 and 3 drop out because
        // their seances run at Now, which leaves "1456".
        QTest::newRow("add a day seance") << F{0, 0, 0, 1, 0, 0, 0, 0} << false << QStringLiteral("1456");
        QTest::newRow("alter day seances") << F{0, 0, 0, 1, 1, 1, 0, 0} << false << QStringLiteral("2");
        QTest::newRow("edit night seances") << F{0, 0, 0, 1, 1, 1, 1, 0} << false << QStringLiteral("3");
        QTest::newRow("any running seance") << F{0, 0, 0, 1, 1, 0, 0, 0} << false << QStringLiteral("23");
        QTest::newRow("reserve a night") << F{1, 0, 0, 0, 0, 0, 0, 0} << false << QStringLiteral("12");
        QTest::newRow("reserve, used counts free") << F{1, 0, 1, 0, 0, 0, 0, 0} << false << QStringLiteral("126");
        QTest::newRow("activate a reserve") << F{1, 1, 0, 0, 0, 0, 0, 0} << false << QStringLiteral("45");
        // This row and the next use the same switches and give nothing by day but "45" at night,
        // so the last switch ties the whole selection to NightTime.
        QTest::newRow("activate by day") << F{1, 1, 0, 1, 0, 0, 0, 1} << false << QString();
        QTest::newRow("activate at night") << F{1, 1, 0, 1, 0, 0, 0, 1} << true << QStringLiteral("45");
        QTest::newRow("night seance, free and idle") << F{1, 0, 1, 1, 0, 0, 0, 1} << true << QStringLiteral("16");
        QTest::newRow("no rule") << F{0, 0, 0, 0, 0, 0, 0, 0} << false << QStringLiteral("123456");
    }

    void rules()
    {
        QFETCH(QList<bool>, flags);
        QFETCH(bool, nightTime);
        QFETCH(QString, enabled);
        data.NightTime = nightTime;
        CompButtons buttons = AllComputers();
        // The moment is null and the switches are taken by index; the buttons are rebuilt for each
        // row, so nothing carries over between rows.
        SelectComputers(buttons,
                        data,
                        QDateTime(),
                        flags[0],
                        flags[1],
                        flags[2],
                        flags[3],
                        flags[4],
                        flags[5],
                        flags[6],
                        flags[7]);
        QCOMPARE(Enabled(buttons), enabled);
        QVERIFY(buttons.Item(2)->Selected()); // the selection is not touched
    }

    // Both calls ask for an at-night reserve activation with the seance check. By day every
    // computer is dropped before any read, so both counters stay at zero. At night each of the six
    // computers is read for its night record, and only computers 4 and 5, which are left after the
    // reserve check, are read for a seance: six night reads and two seance reads.
    void laterTestsReadNothingOnceDisabled()
    {
        CompButtons buttons = AllComputers();
        SelectComputers(buttons, data, QDateTime(), true, true, false, true, false, false, false, true);
        QCOMPARE(data.NightReads, 0);
        QCOMPARE(data.SeanceReads, 0);
        data.NightTime = true;
        SelectComputers(buttons, data, QDateTime(), true, true, false, true, false, false, false, true);
        QCOMPARE(data.NightReads, 6);
        QCOMPARE(data.SeanceReads, 2);
    }

    void emptyCollectionStaysEmpty()
    {
        CompButtons buttons;
        SelectComputers(buttons, data, Now, true, false, false, true, false, false, false, false);
        QCOMPARE(buttons.Count(), 0);
    }

    // A seance still to come on an idle computer (the clock set back under it): no seance may be
    // added there, and none runs to be changed.
    void seanceAheadIsNotSoldOver()
    {
        // Seance 10 on computer 1 starts 130 seconds after Now and ends 730 seconds after, so it
        // has not begun at Now.
        data.AddSeance(10, 1, Now.addSecs(130), Now.addSecs(730));
        CompButtons buttons = AllComputers();
        // Computer 1 is dropped for the seance ahead of it, and computers 2 and 3 for their
        // running seances, which gives "456".
        MarkComputersWithoutSeance(buttons, data, Now);
        QCOMPARE(Enabled(buttons), QStringLiteral("456"));
        // Computer 1's seance has not started, and computer 3 is not offered with the last
        // argument false, so only computer 2 remains.
        MarkComputersWithSeance(buttons, data, Now, false);
        QCOMPARE(Enabled(buttons), QStringLiteral("2"));
        // At 731 seconds every seance has ended, seance 10 last at 730, so all six computers are
        // enabled again.
        MarkComputersWithoutSeance(buttons, data, Now.addSecs(731));
        QCOMPARE(Enabled(buttons), QStringLiteral("123456"));
    }

    // Seances that cannot be read: a database that refuses the reads offers no computer, one whose
    // connection is lost leaves the operator's choice as it was, however long it stays away.
    void choiceKeptWhileTheDatabaseIsAway()
    {
        CompButtons buttons = AllComputers();
        MarkComputersWithoutSeance(buttons, data, Now);
        buttons.Item(1)->SetSelected(true);
        // With both set, the reads fail as a lost connection; thirty passes, one a minute, must
        // leave the buttons and the selection as they were.
        data.ReadError = QStringLiteral("нет связи");
        data.Away = true;
        for (int minute = 1; minute <= 30; ++minute) {
            MarkComputersWithoutSeance(buttons, data, Now.addSecs(60 * minute));
        }
        QCOMPARE(Enabled(buttons), QStringLiteral("1456"));
        QVERIFY(buttons.Item(1)->Selected());
        data.Away = false;
        // ReadError stays set but Away is cleared, so the reads are refused rather than lost and
        // no computer is offered.
        MarkComputersWithoutSeance(buttons, data, Now);
        QCOMPARE(Enabled(buttons), QString());
    }

    void momentIsUsed()
    {
        CompButtons buttons = AllComputers();
        // An hour on, both running seances ended at 600 seconds, so the seance check excludes
        // nothing; the null moment in rules gives "1456" for the same check.
        SelectComputers(buttons, data, Now.addSecs(3600), false, false, false, true, false, false, false, false);
        QCOMPARE(Enabled(buttons), QStringLiteral("123456"));
    }
};

QTEST_GUILESS_MAIN(TestSelectComputers)
#include "tst_selectcomputers.moc"
