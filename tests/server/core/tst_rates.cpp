/*
 * Checks the rate functions (the price of a span, the minutes a sum buys, seance calculation, the
 * choice of the rate in force, names and new names) against a new CoreDatabase for each test.
 * Rates come from AddRate with a name, a kind (1 is the kind IsNightSeance treats as night), a
 * price per hour and, optionally, a day mask and a time window; March builds moments in March
 * 2026. cleanup resets the clock and drops the database, so no rate reaches the next test. The
 * last test restarts the database under several C library locales and checks that money values are
 * stored, summed, read back and saved again unchanged.
 */
#include "clock.h"
#include "core/rates.h"
#include "coredatabase.h"
#include "datevalue.h"

#include <QScopeGuard>
#include <QTest>

#include <clocale>

namespace
{
// 8 March 2026 is a Sunday, 9 March a Monday.
QDateTime March(int Day, int Hours, int Minutes = 0, int Seconds = 0)
{
    // Minutes and seconds default to zero, so March(9, 10) is 10:00 on Monday 9 March.
    return DateValue::Make(2026, 3, Day, Hours, Minutes, Seconds);
}
} // namespace

class TestRates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals();
    void pricesAndDurations();
    void freeRateHasNoDurationForASum();
    void calculator();
    void ratePriority();
    void weekdayMaskAndWindow();
    void noRateInForce();
    void rateForNowWhenNoMoment();
    void freeAndNight();
    void names();
    void newNames();
    void pricesUnderDesktopLocales_data();
    void pricesUnderDesktopLocales();

private:
    std::unique_ptr<CoreDatabase> m_db;
};

void TestRates::init()
{
    // A new database for each test; Start must succeed, or err is shown.
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->Start(err), qPrintable(err));
}

void TestRates::cleanup()
{
    // Resets the clock with an empty moment, undoing the pin set in rateForNowWhenNoMoment.
    Clock::SetNow(QDateTime());
    m_db.reset();
}

void TestRates::refusals()
{
    qint32 sum = 0;
    qint32 minutes = 0;
    QString err;
    // Rate code 0 is the automatic rate mode, which both functions refuse with the same message;
    // codes with no row, such as 77 and -1, are refused as not found.
    QVERIFY(!GetSumForDuration(0, March(9, 10), March(9, 11), sum, err));
    QCOMPARE(err, QStringLiteral("РЕЖИМ АВТОМАТИЧЕСКОГО ТАРИФА ЕЩЁ НЕ РЕАЛИЗОВАН!"));
    QVERIFY(!GetDurationForSum(0, 10, minutes, err));
    QCOMPARE(err, QStringLiteral("РЕЖИМ АВТОМАТИЧЕСКОГО ТАРИФА ЕЩЁ НЕ РЕАЛИЗОВАН!"));
    QVERIFY(!GetSumForDuration(77, March(9, 10), March(9, 11), sum, err));
    QCOMPARE(err, QStringLiteral("Тариф не найден!"));
    QVERIFY(!GetDurationForSum(-1, 10, minutes, err));
    QCOMPARE(err, QStringLiteral("Тариф не найден!"));
}

void TestRates::pricesAndDurations()
{
    // Kind 0 rates with no day mask or window, priced 30 and 25 per hour.
    const qint32 thirty = m_db->AddRate(QStringLiteral("30"), 0, 30);
    const qint32 twentyFive = m_db->AddRate(QStringLiteral("25"), 0, 25);
    qint32 sum = 0;
    qint32 minutes = 0;
    QString err;
    // 10:00:30 to 10:07:10 is 400 seconds, a ninth of an hour at 30, about 3.33, expected as 4; a
    // sum of 4 at half a unit a minute buys 8 minutes. The figures fit a sum rounded up and
    // minutes rounded down.
    QVERIFY(GetSumForDuration(thirty, March(9, 10, 0, 30), March(9, 10, 7, 10), sum, err));
    QCOMPARE(sum, 4);
    QVERIFY(GetDurationForSum(thirty, 4, minutes, err));
    QCOMPARE(minutes, 8);
    // Seven minutes at 25 per hour is about 2.92, expected as 3; a sum of 3 buys 7.2 minutes,
    // expected as 7.
    QVERIFY(GetSumForDuration(twentyFive, March(9, 10), March(9, 10, 7), sum, err));
    QCOMPARE(sum, 3);
    QVERIFY(GetDurationForSum(twentyFive, 3, minutes, err));
    QCOMPARE(minutes, 7);
}

void TestRates::freeRateHasNoDurationForASum()
{
    const qint32 free = m_db->AddRate(QStringLiteral("Бесплатный"), 0, 0);
    qint32 minutes = 5;
    QString err;
    // At a price of zero no duration follows from a sum; the call fails and leaves minutes at 5.
    QVERIFY(!GetDurationForSum(free, 10, minutes, err));
    QCOMPARE(err, QStringLiteral("Цена минуты по тарифу равна нулю, длительность по сумме вычислить нельзя!"));
    QCOMPARE(minutes, 5);
}

void TestRates::calculator()
{
    const qint32 thirty = m_db->AddRate(QStringLiteral("30"), 0, 30);
    const qint32 thirtyFive = m_db->AddRate(QStringLiteral("35"), 0, 35);
    const qint32 free = m_db->AddRate(QStringLiteral("Бесплатный"), 0, 0);
    QString err;

    // With an end given, the 400-second span costs 4, 4 buys 8 minutes, and end is moved to what
    // the sum pays for: 10:00:30 plus 8 minutes is 10:08:30.
    QDateTime end = March(9, 10, 7, 10);
    qint32 minutes = 0;
    qint32 sum = 0;
    QVERIFY(CalcSeance(thirty, March(9, 10, 0, 30), end, minutes, sum, err));
    QCOMPARE(end, March(9, 10, 8, 30));
    QCOMPARE(minutes, 8);
    QCOMPARE(sum, 4);

    // With no end, the sum decides: 5 at 30 per hour buys 10 minutes, so end is 10:10.
    end = QDateTime();
    minutes = 0;
    sum = 5;
    QVERIFY(CalcSeance(thirty, March(9, 10), end, minutes, sum, err));
    QCOMPARE(end, March(9, 10, 10));
    QCOMPARE(minutes, 10);
    QCOMPARE(sum, 5);

    end = QDateTime();
    // 10207 at 35 per hour buys about 17497.7 minutes, expected as 17497, and the sum stays as
    // given.
    sum = 10207;
    QVERIFY(CalcSeance(thirtyFive, March(9, 10), end, minutes, sum, err));
    QCOMPARE(minutes, 17497);
    QCOMPARE(sum, 10207);

    end = QDateTime();
    // For a free rate the minutes decide instead: 90 minutes from 10:00 end at 11:30, with a sum
    // of 0.
    minutes = 90;
    sum = 0;
    QVERIFY(CalcSeance(free, March(9, 10), end, minutes, sum, err));
    QCOMPARE(end, March(9, 11, 30));
    QCOMPARE(minutes, 90);
    QCOMPARE(sum, 0);

    // An end before the begin is refused with its own message.
    end = March(9, 9);
    QVERIFY(!CalcSeance(thirty, March(9, 10), end, minutes, sum, err));
    QCOMPARE(err, QStringLiteral("Время окончания сеанса не может быть раньше его начала!"));
}

void TestRates::ratePriority()
{
    // With night false the kind 1 rate is left out, and the 30 per hour rate is expected, not the
    // free one added before it nor the 40 per hour one added after.
    m_db->AddRate(QStringLiteral("Ночь"), 1, 50);
    const qint32 free = m_db->AddRate(QStringLiteral("Бесплатный"), 0, 0);
    const qint32 priced = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    m_db->AddRate(QStringLiteral("Дневной 2"), 0, 40);
    QCOMPARE(GetRateForTime(March(9, 15), false), priced);
    QVERIFY(free != priced);
}

void TestRates::weekdayMaskAndWindow()
{
    // In these tests 127 leaves Sunday 8 March out, while 254 and 128 include it; the evening
    // window runs from 18:00 to 23:59:59.
    const qint32 weekdays = m_db->AddRate(QStringLiteral("Будни"), 0, 30, 127);
    const qint32 evening = m_db->AddRate(QStringLiteral("Вечер"), 0, 40, 254, QTime(18, 0), QTime(23, 59, 59));
    const qint32 free = m_db->AddRate(QStringLiteral("Свободный"), 0, 0);
    const qint32 free2 = m_db->AddRate(QStringLiteral("Свободный 2"), 0, 0);
    // Monday at 15:00 gets the weekday rate; Sunday at 15:00 falls outside both masked rates, and
    // of the two free rates the later one is expected; Sunday at 18:00 falls inside the evening
    // window.
    QCOMPARE(GetRateForTime(March(9, 15), false), weekdays);
    QCOMPARE(GetRateForTime(March(8, 15), false), free2);
    QCOMPARE(GetRateForTime(March(8, 18), false), evening);
    QVERIFY(free != free2);
}

void TestRates::noRateInForce()
{
    // With no rates at all the result is 0.
    QCOMPARE(GetRateForTime(March(9, 15), false), 0);
    m_db->AddRate(QStringLiteral("Утро"), 0, 30, 254, QTime(6, 0), QTime(9, 0));
    const qint32 lastDay = m_db->AddRate(QStringLiteral("Полдень"), 0, 30, 254, QTime(12, 0), QTime(13, 0));
    const qint32 night = m_db->AddRate(QStringLiteral("Ночь"), 1, 30, 0);
    // Neither window holds 15:00, and the day rate added last is expected; with night true the
    // night rate is returned even though its mask is 0.
    QCOMPARE(GetRateForTime(March(9, 15), false), lastDay);
    QCOMPARE(GetRateForTime(March(9, 15), true), night);
}

void TestRates::rateForNowWhenNoMoment()
{
    m_db->AddRate(QStringLiteral("Будни"), 0, 30, 127);
    const qint32 sunday = m_db->AddRate(QStringLiteral("Воскресенье"), 0, 30, 128);
    // An empty moment makes GetRateForTime go by the clock, pinned here to Sunday noon, so the
    // Sunday-only rate is chosen.
    Clock::SetNow(March(8, 12));
    QCOMPARE(GetRateForTime(QDateTime(), false), sunday);
}

void TestRates::freeAndNight()
{
    const qint32 free = m_db->AddRate(QStringLiteral("Бесплатный"), 0, 0);
    const qint32 day = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const qint32 night = m_db->AddRate(QStringLiteral("Ночь"), 1, 300);
    // Code 999 names no rate and counts as not free.
    QVERIFY(IsFreeRate(free));
    QVERIFY(!IsFreeRate(day));
    QVERIFY(!IsFreeRate(999));

    const qint32 computer = m_db->AddComputer(1);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    // IsNightSeance accepts either a seance code or its record; the seance on the kind 1 rate is
    // night, and an unknown code or a null record gives false.
    const qint32 nightSeance = m_db->AddSeance(computer, desktop, night, March(9, 23), March(10, 8));
    const qint32 daySeance = m_db->AddSeance(computer, desktop, day, March(9, 10), March(9, 11));
    QVERIFY(IsNightSeance(nightSeance));
    QVERIFY(!IsNightSeance(daySeance));
    QVERIFY(!IsNightSeance(12345));
    QVERIFY(IsNightSeance(m_db->Record(QStringLiteral("Seances"), nightSeance)));
    QVERIFY(!IsNightSeance(std::shared_ptr<Rollstrake::DBRecord>()));
}

void TestRates::names()
{
    const qint32 rate = m_db->AddRate(QStringLiteral("Дневной"), 0, 30);
    const qint32 desktop = m_db->AddDesktop(QStringLiteral("Игры"));
    QCOMPARE(GetRateName(rate), QStringLiteral("Дневной"));
    QCOMPARE(GetDesktopName(desktop), QStringLiteral("Игры"));
    // Code 0 and codes with no row give an empty name.
    QCOMPARE(GetRateName(0), QString());
    QCOMPARE(GetDesktopName(999), QString());
}

void TestRates::newNames()
{
    // A new name takes the lowest unused number, so with 1 and 3 taken it offers 2.
    QCOMPARE(NewRateName(), QStringLiteral("Новый тариф 1"));
    m_db->AddRate(QStringLiteral("Новый тариф 1"), 0, 30);
    m_db->AddRate(QStringLiteral("Новый тариф 3"), 0, 30);
    QCOMPARE(NewRateName(), QStringLiteral("Новый тариф 2"));
    // Service names are numbered separately from rate names.
    QCOMPARE(NewServiceName(), QStringLiteral("Новая услуга 1"));
    m_db->Add(QStringLiteral("ServiceTypes"), {{QStringLiteral("Name"), QStringLiteral("Новая услуга 1")}});
    QCOMPARE(NewServiceName(), QStringLiteral("Новая услуга 2"));
}

void TestRates::pricesUnderDesktopLocales_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<qint64>("units");
    // The text only names the row; units are the stored figure, 10000 per whole unit since 0,01
    // maps to 100. The largest figure needs more than 32 bits.
    const std::pair<const char *, qint64> prices[] = {
        {"0", 0},
        {"0,01", 100},
        {"12,50", 125000},
        {"100", 1000000},
        {"1 234,50", 12345000},
        {"999 999,99", 9999999900},
    };
    // Every price is tried under each of three C library locales; ru_RU and de_DE write decimals
    // with a comma.
    for (const char *locale : {"C.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        for (const auto &[text, units] : prices) {
            QTest::addRow("%s %s", locale, text) << QByteArray(locale) << units;
        }
    }
}

void TestRates::pricesUnderDesktopLocales()
{
    QFETCH(QByteArray, locale);
    QFETCH(qint64, units);
    const Currency price = Currency::FromUnits(units);
    // The database is dropped before the locale changes so that the new one opens its connection
    // under that locale.
    m_db.reset();
    // The C library's locale as the application object takes it from a desktop session's
    // environment, for the database's connection too.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    // The guard restores the previous locale even when a QVERIFY returns early, so later rows and
    // tests run under the old one.
    const auto restore = qScopeGuard([&before] { std::setlocale(LC_ALL, before.constData()); });
    QVERIFY2(
        std::setlocale(LC_ALL, locale.constData()),
        qPrintable(QStringLiteral("no locale %1 (scripts/install-deps makes it)").arg(QString::fromLatin1(locale))));
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->Start(err), qPrintable(err));

    // The money value goes into both tables directly: a rate valid on every day and a print
    // service.
    const qint32 rate = m_db->Add(QStringLiteral("Rates"),
                                  {{QStringLiteral("Name"), QStringLiteral("Дневной")},
                                   {QStringLiteral("DaysOfWeek"), CoreDatabase::EveryDayOfWeek},
                                   {QStringLiteral("PriceForHour"), QVariant::fromValue(price)}});
    const qint32 service = m_db->Add(
        QStringLiteral("ServiceTypes"),
        {{QStringLiteral("Name"), QStringLiteral("Печать")}, {QStringLiteral("Price"), QVariant::fromValue(price)}});
    // Only a zero price makes the rate free.
    QCOMPARE(IsFreeRate(rate), units == 0);
    // The sum of Price over the single ServiceTypes row must give back exactly the price.
    const QVariant total = m_db->Table(QStringLiteral("ServiceTypes"))->GetSum(QStringLiteral("Price"), nullptr, err);
    QVERIFY2(total.isValid(), qPrintable(err));
    QCOMPARE(total.value<Currency>(), price);

    // Read back, then renamed and saved again as the settings pages do: the price stays.
    for (const auto &[table, code, field] :
         {std::tuple(QStringLiteral("Rates"), rate, QStringLiteral("PriceForHour")),
          std::tuple(QStringLiteral("ServiceTypes"), service, QStringLiteral("Price"))}) {
        // Each row is read back and its price checked, then its name is changed and saved, and the
        // saved row must still hold the same price.
        const auto record = m_db->Record(table, code);
        QVERIFY(record);
        QCOMPARE(MoneyValue(*record, field), price);
        SetFieldValue(*record, QStringLiteral("Name"), QStringLiteral("Вечерний"));
        QVERIFY2(record->Update(err), qPrintable(err));
        const auto saved = m_db->Record(table, code);
        QVERIFY(saved);
        QCOMPARE(MoneyValue(*saved, field), price);
    }
}

QTEST_MAIN(TestRates)
#include "tst_rates.moc"
