/*
 * Drives the add-seance dialog through the DialogFixture base. Each test registers a WhenShown
 * callback that types into the dialog's controls and presses Apply. It then runs the dialog with
 * Start over a list of computer entries and compares what Start returned, what the dialog shows
 * and what was written for each computer as seances, payment rows and history lines. Expected
 * history lines are rebuilt with SeanceAddedHistoryText. The cases cover totals and durations
 * derived from the hourly price, refusals shown as boxes, the clock or rate moving between showing
 * and OK, a card split across computers, and a database refusal that must leave each computer
 * either fully written or untouched.
 */
#include "controls/date.h"
#include "controls/duration.h"
#include "controls/numeric.h"
#include "controls/time.h"
#include "core/historytexts.h"
#include "core/seancearithmetic.h"
#include "dialogfixture.h"
#include "rendercheck.h"
#include "seances/frmaddseance.h"
#include "seances/frmpayment.h"
#include "settings/lists/rateslist.h"
#include "textdates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeEdit>

namespace
{
using PayRows = DialogFixture::PayRows;

// The history line of a day seance begun now for Minutes on "Стандарт" at "Дневной".
QString AddedLine(qint32 Minutes, qint32 Sum, qint32 CardPart = 0)
{
    // Begin and end are the fixture's Now and Now plus Minutes minutes, so this matches only
    // seances booked with the clock unmoved; CardPart 0 is the all-cash case.
    return SeanceAddedHistoryText(SeanceStartKind::DaySeance,
                                  DialogFixture::Now,
                                  DialogFixture::Now.addSecs(Minutes * DialogFixture::Minute),
                                  Minutes,
                                  QStringLiteral("Стандарт"),
                                  QStringLiteral("Дневной"),
                                  Sum,
                                  CardPart);
}

Duration *DurationTime(QWidget *Dialog)
{
    return DialogFixture::Child<Duration>(Dialog, QStringLiteral("DurationTime"));
}

// What the operator does before Apply: the desktop, the minutes (when not 0) and a total typed (when
// not empty), which Enter in the price applies; else the Apply button.
struct Inputs
{
    // False leaves the desktop list untouched, which is how a missing desktop is tested.
    bool Desktop = true;
    // 0 keeps the duration the dialog already shows.
    qint32 Minutes = 0;
    QString Total;
};

void EnterAndApply(QWidget *Dialog, const Inputs &Typed, qint32 Desktop)
{
    if (Typed.Desktop) {
        // The dialog opens with no desktop chosen, so choosing one is always the first step.
        QCOMPARE(DialogFixture::Child<QComboBox>(Dialog, QStringLiteral("DesktopsList"))->currentIndex(), -1);
        DialogFixture::ChooseDesktop(Dialog, Desktop);
    }
    if (Typed.Minutes != 0) {
        DurationTime(Dialog)->SetValue(Typed.Minutes);
    }
    if (Typed.Total.isEmpty()) {
        DialogFixture::Click(Dialog, QStringLiteral("Apply"));
        return;
    }
    QLineEdit *price = DialogFixture::Child<Numeric>(Dialog, QStringLiteral("Price"))->TextBox();
    price->setFocus();
    // Selecting all first makes the typed total replace the computed price instead of being
    // appended to it.
    price->selectAll();
    QTest::keyClicks(price, Typed.Total);
    QTest::keyClick(price, Qt::Key_Return);
}
} // namespace

class TestFrmAddSeance : public DialogFixture
{
    Q_OBJECT

private slots:

    // Each row gives a change made before the inputs, the computers chosen, the day rate's price,
    // the minutes and total typed, and the expected total, minutes, per-computer sum and box; an
    // empty box means the seances are booked.
    void startsASeancePerComputer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<qint32>>("chosen");
        QTest::addColumn<double>("pricePerHour");
        QTest::addColumn<qint32>("typedMinutes");
        QTest::addColumn<QString>("typedTotal");
        QTest::addColumn<qint32>("total");
        QTest::addColumn<qint32>("minutes");
        QTest::addColumn<qint32>("sum");
        QTest::addColumn<QString>("box");
        const QList<qint32> two{1, 2};
        const QList<qint32> three{1, 2, 3};
        const QList<qint32> none;
        QTest::newRow("a total typed for three")
            << QString() << three << 30.0 << 0 << QStringLiteral("100") << 102 << 68 << 34 << QString();
        QTest::newRow("seven minutes stretch to what they cost")
            << QString() << QList<qint32>{1} << 30.0 << 7 << QString() << 4 << 8 << 4 << QString();
        // A price of 0 keeps the default hour and books it for nothing.
        QTest::newRow("free rate in force") << QString() << two << 0.0 << 0 << QString() << 0 << 60 << 0 << QString();
        QTest::newRow("ten computers for forty hours")
            << QString() << AllComputers() << 30.0 << 2400 << QString() << 12000 << 2400 << 1200 << QString();
        QTest::newRow("a computer taken meanwhile is left out")
            << QStringLiteral("taken") << three << 30.0 << 0 << QString() << 60 << 60 << 30 << QString();
        // Paid for 15:02:10 to 15:12:10 and the clock set back: the new hour would lie over it.
        QTest::newRow("a computer with a seance ahead of the clock is left out")
            << QStringLiteral("ahead") << three << 30.0 << 0 << QString() << 60 << 60 << 30 << QString();
        QTest::newRow("nothing chosen") << QStringLiteral("no desktop") << none << 30.0 << 0 << QString() << 0 << 0 << 0
                                        << QStringLiteral("Не выбран рабочий стол!");
        QTest::newRow("the automatic rate is computed first")
            << QStringLiteral("automatic rate") << two << 30.0 << 60 << QString() << 0 << 0 << 0
            << QStringLiteral("РЕЖИМ АВТОМАТИЧЕСКОГО ТАРИФА ЕЩЁ НЕ РЕАЛИЗОВАН!");
        // Typing 09 as the end's hours puts the end before the begin; typing raises no box, only
        // Apply does.
        QTest::newRow("an end typed before the begin, refused by OK")
            << QStringLiteral("end 09") << QList<qint32>{1} << 30.0 << 0 << QString() << 0 << 0 << 0
            << QStringLiteral("Время окончания сеанса не может быть раньше его начала!");
        QTest::newRow("no duration") << QStringLiteral("no duration") << none << 30.0 << 0 << QString() << 0 << 0 << 0
                                     << QStringLiteral("Не задана продолжительность сеанса!");
        QTest::newRow("no computer") << QString() << none << 30.0 << 60 << QString() << 0 << 0 << 0
                                     << QStringLiteral("Не выбран ни один компьютер!");
        QTest::newRow("two for a hundred hours at 9999")
            << QString() << two << 9999.0 << 6000 << QString() << 0 << 0 << 0
            << QStringLiteral("Сумма сеансов превышает 999 999 руб.!");
        QTest::newRow("more minutes than a duration holds")
            << QString() << two << 1.0 << 0 << QStringLiteral("999999") << 0 << 0 << 0
            << QStringLiteral("Длительность сеанса слишком велика!");
    }

    void startsASeancePerComputer()
    {
        QFETCH(QString, change);
        QFETCH(QList<qint32>, chosen);
        QFETCH(double, pricePerHour);
        QFETCH(qint32, typedMinutes);
        QFETCH(QString, typedTotal);
        QFETCH(qint32, total);
        QFETCH(qint32, minutes);
        QFETCH(qint32, sum);
        QFETCH(QString, box);
        const bool ahead = change == QStringLiteral("ahead");
        // Both the taken and the ahead rows occupy computer 2 with a seance of the test's own.
        const qint32 taken = change == QStringLiteral("taken") || ahead ? 2 : 0;
        SetRatePrice(DayRate, pricePerHour);
        qint32 takenSeance = 0;
        frmAddSeance dialog;
        WhenShown(&dialog, [&](frmAddSeance *Dialog) {
            auto *rates = Child<RatesList>(Dialog, QStringLiteral("RatesList"));
            // The dialog opens on the day rate, whose price this row has just set.
            QCOMPARE(rates->Value(), DayRate);
            // A free rate in force locks the price.
            QCOMPARE(Child<Numeric>(Dialog, QStringLiteral("Price"))->Enabled(), pricePerHour > 0);
            if (taken != 0) {
                // Added after the dialog showed, overlapping the new hour on computer 2: it begins
                // a minute before Now and lasts 120 minutes, or begins 130 seconds after Now and
                // lasts 10.
                takenSeance = AddSeance(taken, DayRate, Now.addSecs(ahead ? 130 : -60), ahead ? 10 : 120, 60);
                // The total shown is for three: OK shows the new one first, and the next OK books it.
                AnswerBoxes();
                Click(Dialog, QStringLiteral("Apply"));
                QCOMPARE(Boxes(), QStringList{QStringLiteral("Сумма изменилась с 90 на 60 руб.!")});
            } else if (change == QStringLiteral("automatic rate")) {
                // Choosing rate 0 leads to the automatic-rate box at Apply.
                rates->SetValue(0);
            } else if (change == QStringLiteral("no duration")) {
                // A zero duration is refused only when Apply is pressed.
                DurationTime(Dialog)->SetValue(0);
            } else if (change == QStringLiteral("end 09")) {
                QTimeEdit *picker = Child<Time>(Dialog, QStringLiteral("TimeTo"))->Picker();
                AnswerBoxes();
                // Boxes are answered in case one appears; the check below requires that none do
                // while the end is merely being typed.
                ClickAndType(picker->findChild<QLineEdit *>(), picker, 0, QStringLiteral("09"));
                QCOMPARE(Boxes(), QStringList());
            } else if (chosen.size() == 3) {
                // The three-computer booking rows also check the dialog's rendering under the name
                // frmaddseance.
                QVERIFY(RenderControl(Dialog, QStringLiteral("frmaddseance")));
            }
            // A refused edit, then the same refusal of Apply.
            AnswerBoxes(box.isEmpty() ? 0 : 3);
            EnterAndApply(Dialog, {change != QStringLiteral("no desktop"), typedMinutes, typedTotal}, Standard);
            // A refusal keeps the dialog open, and a booking closes it.
            QCOMPARE(Dialog->isVisible(), !box.isEmpty());
            const QStringList boxes = Boxes();
            QCOMPARE(boxes.isEmpty(), box.isEmpty());
            // Every box raised must carry the one expected text.
            QCOMPARE(boxes, QStringList(boxes.size(), box));
        });
        const auto entries = Entries(AllComputers(), chosen);
        // Start returns true only when the seances were booked.
        QCOMPARE(dialog.Start(entries, WrittenBack), box.isEmpty());
        if (box.isEmpty()) {
            QCOMPARE(Sum(&dialog, QStringLiteral("Price")), total);
            QCOMPARE(DurationTime(&dialog)->Value(), minutes);
        }
        for (qint32 num : AllComputers()) {
            const auto seances = SeancesOf(num);
            // Only chosen computers get a seance, and only when no box refused the booking.
            QCOMPARE(seances.size(), box.isEmpty() && chosen.contains(num) ? 1 : 0);
            // In the taken rows, computer 2 keeps only the test's own seance: its entry is
            // disabled and no history line is written for it.
            if (num == taken) {
                QVERIFY(!entries->Item(num)->Enabled());
                QCOMPARE(seances.first()->Code(), takenSeance);
                QVERIFY(History(num).isEmpty());
                continue;
            }
            QCOMPARE(History(num), seances.isEmpty() ? QStringList() : QStringList{AddedLine(minutes, sum)});
            if (!seances.isEmpty()) {
                // Written yields desktop, rate, begin, end and minutes, all based on the fixture's
                // unmoved Now.
                QCOMPARE(Written(*seances.first()),
                         std::make_tuple(Standard, DayRate, Now, Now.addSecs(minutes * Minute), minutes));
                // Each seance has one cash row, with card code 0, holding that computer's share.
                QCOMPARE(Pays(seances.first()->Code()), (PayRows{{0, sum}}));
            }
        }
        QCOMPARE(Count(QStringLiteral("SeancePays")), box.isEmpty() ? chosen.size() : 0);
    }

    // Each row types keys into one control at a caret position, then compares the minutes and
    // total shown at OK with what was booked.
    void shownAtOkIsBooked_data()
    {
        QTest::addColumn<double>("perHour");
        QTest::addColumn<QList<qint32>>("chosen");
        // What is typed into: the duration's hours:minutes, the end's time, or the price.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<qint32>("minutes");
        QTest::addColumn<qint32>("total");
        const QList<qint32> one{1};
        const QList<qint32> three{1, 2, 3};
        QTest::newRow("the default hour at 100") << 100.0 << one << QString() << 0 << QString() << 60 << 100;
        QTest::newRow("the default hour at 100 on three") << 100.0 << three << QString() << 0 << QString() << 60 << 300;
        // Up, 0 and 8 set the hours to 8: 480 minutes at 70 per hour cost 560.
        QTest::newRow("hours: Up, 0, 8 at 70")
            << 70.0 << one << QStringLiteral("duration") << 1 << QStringLiteral("U08") << 480 << 560;
        QTest::newRow("hours clicked, 1:00 at 70")
            << 70.0 << one << QStringLiteral("duration") << 1 << QStringLiteral("1:00") << 60 << 70;
        // 120 minutes at 70 per hour cost 140 per computer, 420 for three.
        QTest::newRow("hours clicked, 2:00 at 70 on three")
            << 70.0 << three << QStringLiteral("duration") << 0 << QStringLiteral("2:00") << 120 << 420;
        // 07 typed at caret 4 sets the minutes, giving 1:07. 67 minutes at 70 per hour cost 78.17,
        // shown as 79, and 79 buys 67.7 minutes, so 67 stands.
        QTest::newRow("minutes 07 at 70")
            << 70.0 << one << QStringLiteral("duration") << 4 << QStringLiteral("07") << 67 << 79;
        // Minutes 50 move the end to 90 minutes after the begin: 150 each at 100 per hour, 450 for
        // three.
        QTest::newRow("the end's minutes at 100 on three")
            << 100.0 << three << QStringLiteral("end") << 4 << QStringLiteral("50") << 90 << 450;
        QTest::newRow("the end's minutes at 70")
            << 70.0 << one << QStringLiteral("end") << 4 << QStringLiteral("50") << 90 << 105;
        // Typed a digit at a time; the end is before the begin until the hour, or the day, is all typed:
        // no box meanwhile.
        QTest::newRow("the end's hours 2, 1 at 70")
            << 70.0 << one << QStringLiteral("end") << 1 << QStringLiteral("21") << 420 << 490;
        // Hours 09 together with day 06 set an end 1140 minutes ahead, which is 19 hours: 1900
        // each, 5700 for three.
        QTest::newRow("the end's hours 0, 9, then tomorrow at 100 on three")
            << 100.0 << three << QStringLiteral("end, then tomorrow") << 0 << QStringLiteral("09") << 1140 << 5700;
        // A typed 100 at 70 per hour buys 85.7 minutes, booked as 85; the total shown stays 100.
        QTest::newRow("a price at 70") << 70.0 << one << QStringLiteral("price") << 0 << QStringLiteral("100") << 85
                                       << 100;
        // 99:99 is taken as 99 hours and 99 minutes, which is 6039 minutes; these cost 7045.5 at
        // 70 per hour, shown as 7046.
        QTest::newRow("hours clicked, 99:99 at 70")
            << 70.0 << one << QStringLiteral("duration") << 1 << QStringLiteral("99:99") << 6039 << 7046;
        // 50 at 70 per hour buys 42.9 minutes; 42 minutes cost exactly 49, which is the total
        // shown.
        QTest::newRow("a price erased, then 50 at 70")
            << 70.0 << one << QStringLiteral("price") << 0 << QStringLiteral("EBB50") << 42 << 49;
        // 12,50 with a comma buys 10.7 minutes at 70 per hour; 10 minutes cost 11.67, shown as 12.
        QTest::newRow("a price with kopecks at 70")
            << 70.0 << one << QStringLiteral("price") << 0 << QStringLiteral("12,50") << 10 << 12;
        // 250 over three is 83.33 each, which is 50 minutes at 100 per hour; each then pays 84, so
        // the total becomes 252.
        QTest::newRow("a price shared by three at 100")
            << 100.0 << three << QStringLiteral("price") << 0 << QStringLiteral("250") << 50 << 252;
    }

    void shownAtOkIsBooked()
    {
        QFETCH(double, perHour);
        QFETCH(QList<qint32>, chosen);
        QFETCH(QString, input);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        SetRatePrice(DayRate, perHour);
        frmAddSeance dialog;
        WhenShown(&dialog, [&](frmAddSeance *Dialog) {
            ChooseDesktop(Dialog, Standard);
            if (input == QStringLiteral("duration")) {
                auto *box = DurationTime(Dialog)->findChild<QAbstractSpinBox *>();
                ClickAndType(box->findChild<QLineEdit *>(), box, caret, keys);
            } else if (input.startsWith(QStringLiteral("end"))) {
                QTimeEdit *picker = Child<Time>(Dialog, QStringLiteral("TimeTo"))->Picker();
                // There is one answer per key typed, so a box after any digit would not block the
                // test; the check below then requires that none appeared.
                AnswerBoxes(keys.size());
                ClickAndType(picker->findChild<QLineEdit *>(), picker, caret, keys);
                if (input.endsWith(QStringLiteral("tomorrow"))) {
                    auto *day = Child<Date>(Dialog, QStringLiteral("DateTo"))->findChild<QDateEdit *>();
                    day->setFocus();
                    // The day section is selected so that 06 replaces only the day.
                    day->setSelectedSection(QDateTimeEdit::DaySection);
                    QTest::keyClicks(day, QStringLiteral("06"));
                }
                QCOMPARE(Boxes(), QStringList());
            } else if (input == QStringLiteral("price")) {
                QLineEdit *price = Child<Numeric>(Dialog, QStringLiteral("Price"))->TextBox();
                ClickAndType(price, price, caret, keys);
            }
            Click(Dialog, QStringLiteral("Apply"));
        });
        QVERIFY(dialog.Start(Entries(AllComputers(), chosen), WrittenBack));
        QCOMPARE(Boxes(), QStringList());
        // What the dialog shows at OK.
        const qint32 total = Sum(&dialog, QStringLiteral("Price"));
        const qint32 minutes = DurationTime(&dialog)->Value();
        const QDateTime end = JoinDateTime(Child<Date>(&dialog, QStringLiteral("DateTo"))->Day(),
                                           Child<Time>(&dialog, QStringLiteral("TimeTo"))->Value());
        QTEST(total, "total");
        QTEST(minutes, "minutes");
        // The duration box is redrawn from the stored minutes, so a typed 99:99 reads back in the
        // form FormatDuration gives.
        QCOMPARE(DurationTime(&dialog)->findChild<QAbstractSpinBox *>()->text(), FormatDuration(minutes, false));
        const qint32 each = total / static_cast<qint32>(chosen.size());
        // The total shown must split evenly over the chosen computers, since every seance pays the
        // same share.
        QCOMPARE(each * chosen.size(), total);
        for (qint32 num : chosen) {
            const auto seances = SeancesOf(num);
            QCOMPARE(seances.size(), 1);
            QCOMPARE(Written(*seances.first()),
                     std::make_tuple(Standard, DayRate, Now, Now.addSecs(minutes * Minute), minutes));
            // The seance's stored end equals the DateTo and TimeTo shown at OK.
            QCOMPARE(SeanceEnd(seances.first()->Code()), end);
            QCOMPARE(Pays(seances.first()->Code()), (PayRows{{0, each}}));
            QCOMPARE(History(num), QStringList{AddedLine(minutes, each)});
        }
    }

    // Each row types an end hour or keeps the default, moves the clock or the rate, and expects
    // either a box at the first OK or none, followed by the total and minutes booked.
    void bookedAsShownAsTheClockMoves_data()
    {
        QTest::addColumn<double>("perHour");
        QTest::addColumn<QList<qint32>>("chosen");
        // The end's hours typed, or the default hour kept.
        QTest::addColumn<QString>("typedHours");
        // What moves between showing and OK: the clock at OK, the clock long enough before OK to be
        // shown, the clock while the payment is taken, or the rate's price.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("box");
        QTest::addColumn<qint32>("total");
        QTest::addColumn<qint32>("minutes");
        const QList<qint32> one{1};
        // The end stays at the typed hour while the begin moves a minute: 119 minutes at 100 per
        // hour cost 198.33, charged as 199.
        QTest::newRow("an end two hours ahead, a minute gone at OK")
            << 100.0 << one << QStringLiteral("16") << QStringLiteral("clock")
            << QStringLiteral("Сумма изменилась с 200 на 199 руб.!") << 199 << 119;
        // 3 × 199 = 597.
        QTest::newRow("the same on three")
            << 100.0 << QList<qint32>{1, 2, 3} << QStringLiteral("16") << QStringLiteral("clock")
            << QStringLiteral("Сумма изменилась с 600 на 597 руб.!") << 597 << 119;
        // The dialog catches up with the clock before OK, so what is booked equals what was shown
        // and no box appears.
        QTest::newRow("an end two hours ahead, a minute gone and shown")
            << 100.0 << one << QStringLiteral("16") << QStringLiteral("clock, shown") << QString() << 199 << 119;
        // The clock moves only after OK, inside the payment dialog, so the two hours at 200 stand.
        QTest::newRow("an end two hours ahead, a minute gone while paying")
            << 100.0 << one << QStringLiteral("16") << QStringLiteral("clock, paying") << QString() << 200 << 120;
        // Booked as shown, then moved with the clock like every other seance.
        QTest::newRow("an end two hours ahead, the clock ten minutes back while paying")
            << 100.0 << one << QStringLiteral("16") << QStringLiteral("clock back, paying") << QString() << 200 << 120;
        // With the default hour the end follows the begin, so the duration and sum stay at 60 and
        // 100 and only the end is reported.
        QTest::newRow("the default hour, a minute gone at OK")
            << 100.0 << one << QString() << QStringLiteral("clock")
            << QStringLiteral("Время окончания сеанса изменилось с 05-03-2026 15:20 на 05-03-2026 15:21!") << 100 << 60;
        // 120 minutes at 70 per hour cost 140.
        QTest::newRow("an end two hours ahead, the rate down to 70 at OK")
            << 100.0 << one << QStringLiteral("16") << QStringLiteral("rate")
            << QStringLiteral("Сумма изменилась с 200 на 140 руб.!") << 140 << 120;
        // At price 0 the sum stays 0, so the duration change is the one reported.
        QTest::newRow("a free end two hours ahead, a minute gone at OK")
            << 0.0 << one << QStringLiteral("16") << QStringLiteral("clock")
            << QStringLiteral("Длительность сеанса изменилась с 02:00 на 01:59!") << 0 << 119;
    }

    // At 100 per hour the minute price is inexact: a minute gone while the dialog is open takes a rouble
    // off an end's sum. What OK books is what was shown when it was pressed; a change is shown first.
    void bookedAsShownAsTheClockMoves()
    {
        QFETCH(QList<qint32>, chosen);
        QFETCH(QString, typedHours);
        QFETCH(QString, change);
        QFETCH(QString, box);
        QFETCH(double, perHour);
        SetRatePrice(DayRate, perHour);
        const bool back = change == QStringLiteral("clock back, paying");
        const bool paying = change == QStringLiteral("clock, paying") || back;
        // The booking begins a minute after Now, except when the clock moves only inside the
        // payment dialog or, in the rate row, does not move at all.
        const QDateTime begin = change == QStringLiteral("rate") || paying ? Now : Now.addSecs(Minute);
        if (paying) {
            // With card payment enabled, Apply goes through the payment dialog, where these rows
            // move the clock.
            SetConfigValue(QStringLiteral("CardPayEnabled"), QStringLiteral("1"));
        }
        frmAddSeance dialog;
        WhenShown(&dialog, [&](frmAddSeance *Dialog) {
            ChooseDesktop(Dialog, Standard);
            if (!typedHours.isEmpty()) {
                QTimeEdit *picker = Child<Time>(Dialog, QStringLiteral("TimeTo"))->Picker();
                ClickAndType(picker->findChild<QLineEdit *>(), picker, 1, typedHours);
            }
            if (change == QStringLiteral("rate")) {
                SetRatePrice(DayRate, 70);
            } else if (paying) {
                // The seance taken for payment is the one booked, whatever the clock does meanwhile.
                WhenShown<frmPayment>(nullptr, [Dialog, back](frmPayment *Payment) {
                    // The spy counts ticks of the dialog's clock timer, so the wait below lasts
                    // until it has fired at least twice at the new time.
                    QSignalSpy ticks(Child<QTimer>(Dialog, QStringLiteral("ClockTimer")), &QTimer::timeout);
                    Clock::SetNow(back ? Now.addSecs(-10 * Minute) : Now.addSecs(Minute),
                                  back ? Clock::RealTime::Stays : Clock::RealTime::Follows);
                    QTRY_VERIFY(ticks.count() > 1);
                    // Nothing decides on the seances meanwhile: they have not moved yet.
                    QString err;
                    // Computer 2 has no seance; the lookup reports an error only in the row where
                    // the clock went back.
                    QCOMPARE(GetSeanceAt(2, QDateTime(), err) == nullptr && !err.isEmpty(), back);
                    Click(Payment, QStringLiteral("Apply"));
                });
            } else {
                // Outside payment the clock moves to begin before OK.
                Clock::SetNow(begin);
            }
            if (change == QStringLiteral("clock, shown")) {
                // Waiting until 119 is shown makes sure the timer has refreshed the dialog before
                // OK.
                QTRY_COMPARE(DurationTime(Dialog)->Value(), 119);
            }
            if (!box.isEmpty()) {
                AnswerBoxes();
                Click(Dialog, QStringLiteral("Apply"));
                QCOMPARE(Boxes(), QStringList{box});
                QVERIFY(Dialog->isVisible());
                // The refused OK writes nothing: no seance, payment or history row.
                QCOMPARE(Count(QStringLiteral("Seances")), 0);
                QCOMPARE(Count(QStringLiteral("SeancePays")), 0);
                QCOMPARE(Count(QStringLiteral("History")), 0);
            }
            // This second OK books what the box reported.
            Click(Dialog, QStringLiteral("Apply"));
        });
        QVERIFY(dialog.Start(Entries(AllComputers(), chosen), WrittenBack));
        QCOMPARE(Boxes(), QStringList());
        // What the dialog shows at the OK that booked.
        const qint32 total = Sum(&dialog, QStringLiteral("Price"));
        const qint32 minutes = DurationTime(&dialog)->Value();
        const QDateTime end = JoinDateTime(Child<Date>(&dialog, QStringLiteral("DateTo"))->Day(),
                                           Child<Time>(&dialog, QStringLiteral("TimeTo"))->Value());
        QTEST(total, "total");
        QTEST(minutes, "minutes");
        const qint32 each = total / static_cast<qint32>(chosen.size());
        for (qint32 num : chosen) {
            const auto seances = SeancesOf(num);
            QCOMPARE(seances.size(), 1);
            // Begin and end come from the moved clock and the dialog, not from the fixture's Now.
            QCOMPARE(Written(*seances.first()), std::make_tuple(Standard, DayRate, begin, end, minutes));
            QCOMPARE(Pays(seances.first()->Code()), (PayRows{{0, each}}));
            QCOMPARE(History(num),
                     QStringList{SeanceAddedHistoryText(SeanceStartKind::DaySeance,
                                                        begin,
                                                        end,
                                                        minutes,
                                                        QStringLiteral("Стандарт"),
                                                        QStringLiteral("Дневной"),
                                                        each,
                                                        0)});
        }
        if (back) {
            // Computer 1 is looked up at the current time before the check, which expects the
            // booked seance shifted ten minutes back with the clock.
            GetSeanceCodeAt(1, QDateTime());
            QCOMPARE(
                Written(*SeancesOf(1).first()),
                std::make_tuple(Standard, DayRate, begin.addSecs(-10 * Minute), end.addSecs(-10 * Minute), minutes));
        }
    }

    // Three computers pay 34 each from a card holding 50, and the shares are taken from the card
    // in the entries' order until it runs out.
    void cardIsDrainedInCollectionOrder()
    {
        SetConfigValue(QStringLiteral("CardPayEnabled"), QStringLiteral("1"));
        const qint32 card = AddCard(50);
        frmAddSeance dialog;
        WhenShown(&dialog, [&](frmAddSeance *Dialog) {
            // A cancelled payment writes nothing and keeps the dialog.
            WhenShown<frmPayment>(nullptr, [](frmPayment *Payment) { Click(Payment, QStringLiteral("Cancel")); });
            // Typing 100 and pressing Enter applies, which opens the payment dialog that is
            // cancelled above.
            EnterAndApply(Dialog, {true, 0, QStringLiteral("100")}, Standard);
            QVERIFY(Dialog->isVisible());
            QCOMPARE(Count(QStringLiteral("Seances")), 0);
            WhenShown<frmPayment>(nullptr, [](frmPayment *Payment) {
                // 102 is three shares of 34.
                QCOMPARE(Sum(Payment, QStringLiteral("tPriceDifference")), 102);
                TypeBarcode(Payment, QStringLiteral("4600017"));
                // The card covers 50 and the remaining 52 is paid in cash.
                QCOMPARE(Sum(Payment, QStringLiteral("tSumByCard")), 50);
                QCOMPARE(Sum(Payment, QStringLiteral("tSumByNal")), 52);
                Click(Payment, QStringLiteral("Apply"));
            });
            Click(Dialog, QStringLiteral("Apply"));
        });
        QVERIFY(dialog.Start(Entries({1, 2, 3}, {1, 2, 3}), WrittenBack));
        // 34 + 16 drains the card's 50 over computers 1 and 2; computer 2's other 18 and all of
        // computer 3's 34 are paid in cash.
        const QList<PayRows> expected{{{card, 34}}, {{card, 16}, {0, 18}}, {{0, 34}}};
        // Each line says how its own sum was paid: by card, split, in cash.
        const QList<qint32> cardParts{34, 16, 0};
        for (qint32 num = 1; num <= 3; ++num) {
            QCOMPARE(Pays(SeancesOf(num).first()->Code()), expected[num - 1]);
            QCOMPARE(History(num), QStringList{AddedLine(68, 34, cardParts[num - 1])});
        }
    }

    void refusedWithoutDesktopsOrDayRates()
    {
        // A night rate is no rate for a day seance.
        Db().AddRate(QStringLiteral("Ночной"), 1, 300);
        const QList<std::pair<QString, QString>> removals{
            {QStringLiteral("Rates WHERE IsNight = 0"), QStringLiteral("Тарифы отсутствуют!")},
            {QStringLiteral("Desktops"), QStringLiteral("Рабочие столы отсутствуют!")}};
        // Deletions accumulate, so the second pass lacks both day rates and desktops yet still
        // expects only the desktops box, which means desktops are checked first.
        for (const auto &[removed, box] : removals) {
            QVERIFY(Db().Execute(QStringLiteral("DELETE FROM ") + removed));
            Rollstrake::Root::ForgetCaches();
            frmAddSeance dialog;
            AnswerBoxes();
            // Left waiting with the dialog, unless the dialog was shown.
            QTimer::singleShot(0, &dialog, [&dialog] {
                dialog.reject();
                QFAIL("the dialog was shown");
            });
            // Start refuses before the dialog is ever shown.
            QVERIFY(!dialog.Start(Entries({1}, {1}), WrittenBack));
            QCOMPARE(Boxes(), QStringList{box});
        }
    }

    // Each row makes the database refuse one insert tied to computer 2.
    void eachComputerIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("condition");
        QTest::newRow("payment refused") << QStringLiteral(
            "SeancePays") << QStringLiteral("NEW.Seance IN (SELECT Code FROM Seances WHERE Computer = %1)");
        QTest::newRow("history line refused") << QStringLiteral("History") << QStringLiteral("NEW.ComputerNum = 2");
    }

    void eachComputerIsAllOrNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, condition);
        if (condition.contains(QStringLiteral("%1"))) {
            // %1 is filled with Code(2), so only payments of computer 2's seances are refused.
            condition = condition.arg(Code(2));
        }
        QVERIFY(Db().AddRefusal(table, QStringLiteral("INSERT"), condition));
        frmAddSeance dialog;
        WhenShown(&dialog, [&](frmAddSeance *Dialog) {
            ChooseDesktop(Dialog, Standard);
            ApplyRefused(Dialog);
        });
        QVERIFY(!dialog.Start(Entries({1, 2, 3}, {1, 2, 3}), WrittenBack));
        // Computer 1 stays fully booked with its 30, while computer 2 keeps none of its rows and
        // computer 3 gets none, as the counts of 1 show.
        QCOMPARE(Pays(SeancesOf(1).first()->Code()), (PayRows{{0, 30}}));
        QCOMPARE(History(1).size(), 1);
        QCOMPARE(Count(QStringLiteral("Seances")), 1);
        QCOMPARE(Count(QStringLiteral("SeancePays")), 1);
        QCOMPARE(Count(QStringLiteral("History")), 1);
    }
};

QTEST_MAIN(TestFrmAddSeance)
#include "tst_frmaddseance.moc"
