/*
 * Runs each report loader against a real database that init starts afresh for every test and
 * cleanup drops. ReportData fills it with a club, computers, cards, seances, payments, reserves,
 * sales and history lines. Load builds the loader for a kind and filter with MakeReportLoader,
 * reads it to the end with LoadToEnd and takes its Totals, so most tests compare which records are
 * listed, their keys and cells, and the totals. Other tests drive PeriodRows on the History table
 * to check that steps of at most StepRows rows give every row once in time order. Further tests
 * check the occupancy chart's interval counts and that DeleteNightReserves deletes all or nothing;
 * bulk inserts run inside a Rollstrake::Transaction.
 */
#include "connection.h"
#include "coredatabase.h"
#include "generalhelpers.h"
#include "reportdata.h"
#include "statistics/nightreservesdeletion.h"
#include "statistics/occupancyloader.h"
#include "statistics/periodrows.h"
#include "statistics/reportloaders.h"
#include "statistics/seancesreport.h"
#include "textdates.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <numeric>
#include <random>

namespace
{
// The outcome of one load: LoadToEnd's result and error, the rows read, and the loader's totals,
// taken even after a failure.
struct Loaded
{
    bool Ok = false;
    QString Error;
    std::vector<ReportRow> Rows;
    ReportTotals Totals;
};

Loaded Load(ReportKind Kind, const ReportFilter &Filter)
{
    Loaded loaded;
    const auto loader = MakeReportLoader(Kind, Filter);
    // LoadToEnd reads every step into Rows; Totals is read afterwards, once all rows are in.
    loaded.Ok = LoadToEnd(*loader, loaded.Rows, loaded.Error);
    loaded.Totals = loader->Totals();
    return loaded;
}

// The cells at Index of every row; a row without that cell gives an empty text.
QStringList Column(const std::vector<ReportRow> &Rows, int Index)
{
    QStringList cells;
    for (const ReportRow &row : Rows) {
        cells << row.Cells.value(Index);
    }
    return cells;
}

// A Currency from a decimal text with a point, such as "0.9537" megabytes.
Currency Money(const char *Text)
{
    Currency value;
    Currency::FromText(QString::fromLatin1(Text), value);
    return value;
}
} // namespace

// The report loaders over a real database: which records each report lists under the filter, the
// cells of its rows and its totals, read in steps of rows.
class TestReportLoaders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void seancesByPayType_data();
    void seancesByPayType();
    void megabytesRoundedOnce_data();
    void megabytesRoundedOnce();
    void seancesOfThePeriod_data();
    void seancesOfThePeriod();
    void missingComputer_data();
    void missingComputer();
    void nightReserves();
    void deleteNightReserves_data();
    void deleteNightReserves();
    void cardPays();
    void servicesAtTheCurrentPrice_data();
    void servicesAtTheCurrentPrice();
    void internetAndHistory();
    void longPeriodInOrder();
    void seededPaymentsSumPerSeance();
    void failedReadLeavesNothing();
    void occupancy_data();
    void occupancy();
    void stepsReadEveryRowOnce_data();
    void stepsReadEveryRowOnce();
    void rowsOnStepEdges_data();
    void rowsOnStepEdges();

private:
    // A row of the report Kind at Moment, whose sum (where it has one) is 1; Index tells it apart.
    void AddEdgeRow(ReportKind Kind, const QDateTime &Moment, int Index);
    // History lines at these wall-clock times ("yyyy-MM-dd hh:mm:ss"), each described by its index.
    void AddLines(const QStringList &Moments);

    // A fresh database per test, made in init; m_data is built over it.
    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<ReportData> m_data;
};

void TestReportLoaders::init()
{
    // Each test starts from a new database holding only what AddClub writes; a failed start stops
    // the test with its error.
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    QVERIFY2(m_db->StartAsProgram(err), qPrintable(err));
    m_data = std::make_unique<ReportData>(*m_db);
    m_data->AddClub();
}

void TestReportLoaders::cleanup()
{
    // m_data was built over *m_db, so it is dropped first.
    m_data.reset();
    m_db.reset();
}

// The seance has three payments, 100 and 50 in cash and 30 by card: all gives 180, cash 150 and
// card 30.
void TestReportLoaders::seancesByPayType_data()
{
    QTest::addColumn<qint32>("payType");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<Currency>("total");
    QTest::newRow("all") << qint32(ReportFilter::AllPays) << QStringLiteral("180,00") << Currency(180);
    QTest::newRow("cash") << qint32(ReportFilter::CashPays) << QStringLiteral("150,00") << Currency(150);
    QTest::newRow("card") << qint32(ReportFilter::CardPays) << QStringLiteral("30,00") << Currency(30);
}

void TestReportLoaders::seancesByPayType()
{
    QFETCH(qint32, payType);
    QFETCH(QString, sum);
    QFETCH(Currency, total);
    // The download is 1.5 MB. The upload of 1000000 bytes is 0.9537 MB (1000000 / 1048576 =
    // 0.95367), shown as 0,95 in the cell.
    constexpr double OneAndAHalfMegabytes = 1.5 * 1024 * 1024;
    const qint32 card = m_data->AddCard(QStringLiteral("1001"), QStringLiteral("Лис"));
    // 10:00 to 11:35 on computer 3 gives the duration cell 01:35 and 95 in Totals.Duration.
    const qint32 seance = m_data->AddSeance(m_data->Computer(3),
                                            ReportData::At(5, 10),
                                            ReportData::At(5, 11, 35),
                                            OneAndAHalfMegabytes,
                                            1000000);
    m_data->Pay(seance, ReportData::At(5, 10), 100);
    m_data->Pay(seance, ReportData::At(5, 10, 30), 50);
    m_data->Pay(seance, ReportData::At(5, 11), 30, card);
    // Every other filter field matches the seance, so only the pay type decides the sum.
    ReportFilter filter = ReportData::Days(5, 5);
    filter.PayType = payType;
    filter.Computer = 3;
    filter.Desktop = m_data->Desktop();
    filter.Rate = m_data->Rate();

    const Loaded loaded = Load(ReportKind::Seances, filter);
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Rows.size(), size_t(1));
    // A seance row's key is "C" followed by its code.
    QCOMPARE(loaded.Rows.front().Key, QStringLiteral("C%1").arg(seance));
    QCOMPARE(loaded.Rows.front().Cells,
             QStringList({QStringLiteral("05/12/2026 10:00:00"),
                          QStringLiteral("05/12/2026 11:35:00"),
                          QStringLiteral("01:35"),
                          QStringLiteral("3"),
                          QStringLiteral("Игры"),
                          QStringLiteral("День"),
                          sum,
                          QStringLiteral("1,50"),
                          QStringLiteral("0,95")}));
    QCOMPARE(loaded.Totals.Count, qint64(1));
    QCOMPARE(loaded.Totals.Sum, total);
    QCOMPARE(loaded.Totals.Duration, qint64(95));
    // The totals keep four decimals of megabytes while the cells show two.
    QCOMPARE(loaded.Totals.Download, Money("1.5"));
    QCOMPARE(loaded.Totals.Upload, Money("0.9537"));

    // Another desktop lists nothing.
    filter.Desktop = m_db->AddDesktop(QStringLiteral("Офис"));
    QVERIFY(Load(ReportKind::Seances, filter).Rows.empty());
}

// Each row gives the bytes sent both ways and the megabytes the totals must hold, rounded once to
// four decimals.
void TestReportLoaders::megabytesRoundedOnce_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("megabytes");
    // 1835 bytes are 0.00174999 MB; kilobytes rounded first (1.792) would give 0.0018.
    QTest::newRow("below a rounding edge") << 1835.0 << QStringLiteral("0.0017");
    // 2990696 bytes are 2.85214996 MB, just under 2.85215. One rounding gives 2.8521, where
    // rounding to five places first would give 2.8522.
    QTest::newRow("above one megabyte") << 2990696.0 << QStringLiteral("2.8521");
    QTest::newRow("a million") << 1000000.0 << QStringLiteral("0.9537");
    QTest::newRow("one and a half") << 1572864.0 << QStringLiteral("1.5");
    // A fraction of a byte arrives as a decimal text; 2^40 bytes lie beyond the amounts read digit by digit.
    QTest::newRow("half a byte more") << 1572864.5 << QStringLiteral("1.5");
    // 2^40 bytes are exactly 1048576 MB.
    QTest::newRow("a terabyte") << 1099511627776.0 << QStringLiteral("1048576");
}

void TestReportLoaders::megabytesRoundedOnce()
{
    QFETCH(double, bytes);
    QFETCH(QString, megabytes);
    const qint32 seance =
        m_data->AddSeance(m_data->Computer(3), ReportData::At(5, 10), ReportData::At(5, 11), bytes, bytes);
    // A seance is listed through a payment in the period, so each gets one.
    m_data->Pay(seance, ReportData::At(5, 10), 70);

    const Loaded loaded = Load(ReportKind::Seances, ReportData::Days(5, 5));
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Totals.Download, Money(qPrintable(megabytes)));
    QCOMPARE(loaded.Totals.Upload, Money(qPrintable(megabytes)));
}

// Each row gives a seance's begin and end, when it was paid, the filter, and whether the seance is
// listed.
void TestReportLoaders::seancesOfThePeriod_data()
{
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("paid");
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<bool>("listed");
    const ReportFilter day = ReportData::Days(5, 5);
    // The rows show that a payment in the period is needed but not enough. A seance begun before
    // the period is left out, one ending an hour after it is kept, and one ending more than a day
    // after it is not. A payment on the 2nd for a seance of the 25th counts, both lying in the 1st
    // to the 31st.
    QTest::newRow("paid the day before") << ReportData::At(5, 10) << ReportData::At(5, 11) << ReportData::At(4, 20)
                                         << day << false;
    QTest::newRow("23:00 to 01:00 paid at its start")
        << ReportData::At(5, 23) << ReportData::At(6, 1) << ReportData::At(5, 23) << day << true;
    QTest::newRow("begun the day before, paid in the period")
        << ReportData::At(4, 23) << ReportData::At(5, 1) << ReportData::At(5, 0, 30) << day << false;
    QTest::newRow("ending more than a day after the period")
        << ReportData::At(5, 22) << ReportData::At(7, 1) << ReportData::At(5, 22) << day << false;
    // Read in later windows than its payment.
    QTest::newRow("paid before it begins")
        << ReportData::At(25, 10) << ReportData::At(25, 11) << ReportData::At(2, 9) << ReportData::Days(1, 31) << true;
}

void TestReportLoaders::seancesOfThePeriod()
{
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, paid);
    QFETCH(ReportFilter, filter);
    QFETCH(bool, listed);
    // One seance on computer 1, paid 70 at the given moment.
    m_data->Pay(m_data->AddSeance(m_data->Computer(1), begin, end), paid, 70);

    const Loaded loaded = Load(ReportKind::Seances, filter);
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Rows.size(), size_t(listed ? 1 : 0));
    QCOMPARE(loaded.Totals.Sum, Currency(listed ? 70 : 0));
    QCOMPARE(loaded.Totals.Count, qint64(listed ? 1 : 0));
}

// The filter is on computer 7, which no record has. Seances and night reserves list nothing
// without an error; the internet report fails with this message.
void TestReportLoaders::missingComputer_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("seances") << ReportKind::Seances << QString();
    QTest::newRow("night reserves") << ReportKind::NightReserves << QString();
    QTest::newRow("internet") << ReportKind::Internet << QStringLiteral("Компьютер №7 не найден!");
}

void TestReportLoaders::missingComputer()
{
    QFETCH(ReportKind, kind);
    QFETCH(QString, error);
    const qint32 seance = m_data->AddSeance(m_data->Computer(1), ReportData::At(5, 10), ReportData::At(5, 11));
    m_data->Pay(seance, ReportData::At(5, 10), 60);
    const qint32 reserve =
        m_db->AddReserve(m_data->Computer(1), m_data->Desktop(), m_data->Rate(), ReportData::At(5, 0), true);
    // Seance 0, with the reserve's code as the last argument, makes this a payment of the reserve.
    m_data->Pay(0, ReportData::At(5, 9), 200, 0, reserve);
    m_data->Access(m_data->Computer(1), ReportData::At(5, 10, 5), QStringLiteral("http://example.org/"));
    ReportFilter filter = ReportData::Days(5, 5);
    filter.Computer = 7;

    // A load that lists nothing, whether it failed or not, leaves default totals.
    const Loaded loaded = Load(kind, filter);
    QCOMPARE(loaded.Ok, error.isEmpty());
    QCOMPARE(loaded.Error, error);
    QVERIFY(loaded.Rows.empty());
    QCOMPARE(loaded.Totals, ReportTotals());
    // The same filter on computer 1 lists its record.
    filter.Computer = 1;
    QCOMPARE(Load(kind, filter).Rows.size(), size_t(1));
}

// A far night is paid 100 in cash and 50 by card, and a night before the period is paid 300 within
// it.
void TestReportLoaders::nightReserves()
{
    const qint32 card = m_data->AddCard(QStringLiteral("1001"), QStringLiteral("Лис"));
    const qint32 farNight =
        m_db->AddReserve(m_data->Computer(2), m_data->Desktop(), m_data->Rate(), DateValue::Make(2027, 2, 14), false);
    m_data->Pay(0, ReportData::At(5, 9), 100, 0, farNight);
    m_data->Pay(0, ReportData::At(5, 18), 50, card, farNight);
    const qint32 pastNight =
        m_db->AddReserve(m_data->Computer(1), m_data->Desktop(), m_data->Rate(), ReportData::At(4, 0), true);
    m_data->Pay(0, ReportData::At(5, 10), 300, 0, pastNight);

    // Only the far night is listed; the night of the 4th stays out though paid on the 5th. Its row
    // takes the time of the first payment and the sum of both, 150.
    Loaded loaded = Load(ReportKind::NightReserves, ReportData::Days(5, 5));
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Rows.size(), size_t(1));
    QCOMPARE(loaded.Rows.front().Key, QStringLiteral("C%1").arg(farNight));
    QCOMPARE(loaded.Rows.front().Cells,
             QStringList({QStringLiteral("05/12/2026 09:00:00"),
                          QStringLiteral("14/02/2027 00:00:00"),
                          QStringLiteral("2"),
                          QStringLiteral("Гость"),
                          QStringLiteral("Игры"),
                          QStringLiteral("День"),
                          QStringLiteral("Р"),
                          QStringLiteral("150,00")}));
    QCOMPARE(loaded.Totals.Sum, Currency(150));

    ReportFilter cards = ReportData::Days(5, 5);
    cards.PayType = ReportFilter::CardPays;
    // With card payments only, the row takes the time and sum of the card payment.
    loaded = Load(ReportKind::NightReserves, cards);
    QCOMPARE(Column(loaded.Rows, 0), QStringList({QStringLiteral("05/12/2026 18:00:00")}));
    QCOMPARE(loaded.Totals.Sum, Currency(50));
}

// Whether an unknown code, 0, joins the codes to delete.
void TestReportLoaders::deleteNightReserves_data()
{
    QTest::addColumn<bool>("withUnknown");
    QTest::newRow("all listed") << false;
    // A code that cannot be deleted keeps every reserve and payment.
    QTest::newRow("one refused") << true;
}

void TestReportLoaders::deleteNightReserves()
{
    QFETCH(bool, withUnknown);
    QList<qint32> codes;
    // Three reserves for the nights of the 10th to the 12th on computers 1 to 3, each paid twice:
    // 3 reserves and 6 payments.
    for (int night = 10; night <= 12; ++night) {
        const qint32 reserve = m_db->AddReserve(m_data->Computer(night - 9),
                                                m_data->Desktop(),
                                                m_data->Rate(),
                                                ReportData::At(night, 0),
                                                true);
        m_data->Pay(0, ReportData::At(5, night), 70, 0, reserve);
        m_data->Pay(0, ReportData::At(6, night), 100, 0, reserve);
        codes << reserve;
    }
    // The last reserve is kept out of the list, so a full deletion leaves 1 reserve and its 2
    // payments.
    const qint32 kept = codes.takeLast();
    if (withUnknown) {
        codes << 0;
    }

    QString err;
    // Success shows in the result, and err is empty exactly then; with code 0 in the list nothing
    // at all is deleted.
    QCOMPARE(DeleteNightReserves(codes, err), !withUnknown);
    QCOMPARE(err.isEmpty(), !withUnknown);
    QCOMPARE(m_db->All(QStringLiteral("NightReserves"))->Count(), withUnknown ? 3 : 1);
    QCOMPARE(m_db->All(QStringLiteral("SeancePays"))->Count(), withUnknown ? 6 : 2);
    QVERIFY(m_db->Record(QStringLiteral("NightReserves"), kept));
}

void TestReportLoaders::cardPays()
{
    // The third argument becomes the row's fourth cell.
    const qint32 fox = m_data->AddCard(QStringLiteral("1001"), QStringLiteral("Лис"), QStringLiteral("Иванов"));
    const qint32 owl = m_data->AddCard(QStringLiteral("2002"), QStringLiteral("Сова"));
    m_data->TopUp(owl, ReportData::At(5, 12), 1234);
    m_data->TopUp(fox, ReportData::At(5, 9), 500);
    // The top-up of the 6th lies outside the day, which leaves 500 + 1234 = 1734 in two rows, the
    // earlier one first.
    m_data->TopUp(fox, ReportData::At(6, 9), 700);

    const Loaded loaded = Load(ReportKind::CardPays, ReportData::Days(5, 5));
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Rows.size(), size_t(2));
    QCOMPARE(loaded.Rows.at(0).Cells,
             QStringList({QStringLiteral("05/12/2026 09:00:00"),
                          QStringLiteral("1001"),
                          QStringLiteral("Лис"),
                          QStringLiteral("Иванов"),
                          QStringLiteral("500,00")}));
    QCOMPARE(loaded.Rows.at(1).Cells.last(), QStringLiteral("1\u00A0234,00"));
    QCOMPARE(loaded.Totals.Count, qint64(2));
    QCOMPARE(loaded.Totals.Sum, Currency(1734));
}

void TestReportLoaders::servicesAtTheCurrentPrice_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QList<qint32>>("amounts");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<QString>("total");
    QTest::newRow("3 at 12.50") << QStringLiteral("12.5") << QList<qint32>{3} << QStringList{QStringLiteral("37,50")}
                                << QStringLiteral("37.5");
    QTest::newRow("4,691 at 0.50") << QStringLiteral("0.5") << QList<qint32>{4691}
                                   << QStringList{QStringLiteral("2\u00A0345,50")} << QStringLiteral("2345.5");
    QTest::newRow("three of 1.50") << QStringLiteral("1.5") << QList<qint32>{1, 1, 1}
                                   << QStringList(3, QStringLiteral("1,50")) << QStringLiteral("4.5");
    QTest::newRow("three of 0.50") << QStringLiteral("0.5") << QList<qint32>{1, 1, 1}
                                   << QStringList(3, QStringLiteral("0,50")) << QStringLiteral("1.5");
    // The total is that of the kopecks listed.
    QTest::newRow("a price of tenths of a kopeck") << QStringLiteral("0.125") << QList<qint32>{1, 1}
                                                   << QStringList(2, QStringLiteral("0,13")) << QStringLiteral("0.26");
}

void TestReportLoaders::servicesAtTheCurrentPrice()
{
    QFETCH(QString, price);
    QFETCH(QList<qint32>, amounts);
    QFETCH(QStringList, sums);
    QFETCH(QString, total);
    const QString comment = QStringLiteral("у окна");
    const qint32 type = m_data->AddServiceType(QStringLiteral("Печать"), Money(qPrintable(price)));
    for (int i = 0; i < amounts.size(); ++i) {
        // Sales are one minute apart from 10:00, all with the same comment.
        m_data->Sell(type, amounts.at(i), ReportData::At(5, 10, i), comment);
    }

    const Loaded loaded = Load(ReportKind::Services, ReportData::Days(5, 5));
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    // The fourth cell is the sale's sum.
    QCOMPARE(Column(loaded.Rows, 3), sums);
    QCOMPARE(loaded.Rows.at(0).Cells,
             QStringList({QStringLiteral("05/12/2026 10:00:00"),
                          QStringLiteral("Печать"),
                          QString::number(amounts.at(0)),
                          sums.at(0),
                          comment}));
    QCOMPARE(loaded.Totals.Count, qint64(amounts.size()));
    QCOMPARE(loaded.Totals.Sum, Money(qPrintable(total)));
}

// Internet rows carry an empty key and the cells time, computer and address.
void TestReportLoaders::internetAndHistory()
{
    m_data->Access(m_data->Computer(2), ReportData::At(5, 10), QStringLiteral("http://example.org/a"));
    m_data->Access(m_data->Computer(3), ReportData::At(5, 11), QStringLiteral("http://example.org/b"));
    // A line of computer 9, deleted since.
    const qint32 line = m_data->AddHistory(ReportData::At(5, 8), 9, QStringLiteral("Начат сеанс"));
    ReportFilter filter = ReportData::Days(5, 5);

    Loaded loaded = Load(ReportKind::Internet, filter);
    QCOMPARE(loaded.Rows.size(), size_t(2));
    QCOMPARE(
        loaded.Rows.front(),
        ReportRow(
            {QString(),
             {QStringLiteral("05/12/2026 10:00:00"), QStringLiteral("2"), QStringLiteral("http://example.org/a")}}));
    QCOMPARE(loaded.Totals.Count, qint64(2));
    filter.Computer = 3;
    QCOMPARE(Column(Load(ReportKind::Internet, filter).Rows, 2), QStringList({QStringLiteral("http://example.org/b")}));

    // The history report lists the line of computer 9 under a filter on 9 without failing, though
    // this test makes no such computer.
    filter.Computer = 9;
    loaded = Load(ReportKind::History, filter);
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QCOMPARE(loaded.Rows.size(), size_t(1));
    QCOMPARE(loaded.Rows.front(),
             ReportRow({QStringLiteral("C%1").arg(line),
                        {QStringLiteral("05/12/2026 08:00:00"), QStringLiteral("9"), QStringLiteral("Начат сеанс")}}));
}

void TestReportLoaders::longPeriodInOrder()
{
    // Two months of seances and history lines, read in many windows.
    constexpr int Days = 61;
    constexpr int LinesPerDay = 24;
    QStringList expectedSeances;
    QStringList expectedLines;
    QString err;
    Rollstrake::Transaction transaction;
    QVERIFY2(transaction.Begin(err), qPrintable(err));
    // 61 days from 1 October fill the filter's October and November. Each day has one seance at
    // 12:00 paid 10 (610 in all) and 24 history lines, 1464 in all.
    for (int day = 0; day < Days; ++day) {
        const QDateTime begin = DateValue::Make(2026, 10, 1, 12).addDays(day);
        m_data->Pay(m_data->AddSeance(m_data->Computer(1 + day % 3), begin, begin.addSecs(3600)), begin, 10);
        expectedSeances << DateToString(begin, true, QStringLiteral("/"));
        for (int hour = 0; hour < LinesPerDay; ++hour) {
            // (hour - 12) hours from 12:00 gives 00:00 through 23:00 of the same day.
            const QDateTime moment = begin.addSecs((hour - 12) * 3600);
            m_data->AddHistory(moment, 1, QString::number(hour));
            expectedLines << DateToString(moment, true, QStringLiteral("/"));
        }
    }
    QVERIFY2(transaction.Commit(err), qPrintable(err));
    ReportFilter filter;
    filter.DateFrom = DateValue::Make(2026, 10, 1);
    filter.DateTo = DateValue::Make(2026, 11, 30, 23, 59, 59);

    Loaded loaded = Load(ReportKind::Seances, filter);
    // Rows must come in time order over the whole period.
    QCOMPARE(Column(loaded.Rows, 0), expectedSeances);
    QCOMPARE(loaded.Totals.Sum, Currency(10 * Days));
    loaded = Load(ReportKind::History, filter);
    QCOMPARE(Column(loaded.Rows, 0), expectedLines);
    QCOMPARE(loaded.Totals.Count, qint64(Days * LinesPerDay));
}

// Seances begun at random moments (their codes out of the order they are listed in), each paid one
// to three times at random, some payments before the period or before the seance's begin: each row
// shows the sum of its seance's payments in the period, and the totals are those sums'.
void TestReportLoaders::seededPaymentsSumPerSeance()
{
    constexpr int Seances = 300;
    // A fixed seed gives the same seances and payments on every run.
    std::mt19937 random(64);
    const ReportFilter filter = ReportData::Days(5, 25);
    QHash<QString, qint64> expected;
    qint64 total = 0;
    QString err;
    Rollstrake::Transaction transaction;
    QVERIFY2(transaction.Begin(err), qPrintable(err));
    for (int i = 0; i < Seances; ++i) {
        // Begins fall within 20 days from the 5th at 00:00, inside the period of the 5th to the
        // 25th.
        const QDateTime begin = ReportData::At(5, 0).addSecs(qint64(random() % (20 * 24 * 3600)));
        const qint32 seance = m_data->AddSeance(m_data->Computer(1 + i % 3), begin, begin.addSecs(3600));
        const int payments = 1 + int(random() % 3);
        for (int pay = 0; pay < payments; ++pay) {
            // Payments fall from 4 days before the begin up to 1 day after it, so some lie before
            // the period.
            const QDateTime paid = begin.addSecs(qint64(random() % (5 * 24 * 3600)) - 4 * 24 * 3600);
            const qint32 sum = random() % 2 == 0 ? 70 : 100;
            m_data->Pay(seance, paid, sum);
            // Only payments inside the filter's bounds count, keyed the same way as the rows.
            if (paid >= filter.DateFrom && paid <= filter.DateTo) {
                expected[MakeItemKey(seance)] += sum;
                total += sum;
            }
        }
    }
    QVERIFY2(transaction.Commit(err), qPrintable(err));

    const Loaded loaded = Load(ReportKind::Seances, filter);
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    // A seance with no payment in the period has no row.
    QCOMPARE(loaded.Rows.size(), size_t(expected.size()));
    for (const ReportRow &row : loaded.Rows) {
        // Each row's sum cell is the FormatSum text of its seance's payments in the period.
        QCOMPARE(row.Cells.at(SeancesReport::SumColumn), FormatSum(Currency(expected.value(row.Key))));
    }
    QCOMPARE(loaded.Totals.Sum, Currency(total));
    QCOMPARE(loaded.Totals.Count, qint64(expected.size()));
}

void TestReportLoaders::failedReadLeavesNothing()
{
    m_data->AddHistory(ReportData::At(5, 8), 1, QString());
    // Dropping the table after writing to it makes the read fail.
    QVERIFY(m_db->Execute(QStringLiteral("DROP TABLE History")));

    const Loaded loaded = Load(ReportKind::History, ReportData::Days(5, 5));
    QVERIFY(!loaded.Ok);
    QVERIFY(!loaded.Error.isEmpty());
    QVERIFY(loaded.Rows.empty());
    QCOMPARE(loaded.Totals, ReportTotals());
}

// Each row gives seances as begin and end pairs, the computer of each, the filter, and the busy
// interval rows (1-based) with their counts; every other row must be 0.
void TestReportLoaders::occupancy_data()
{
    QTest::addColumn<QList<QDateTime>>("seances");
    QTest::addColumn<QList<int>>("computers");
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<QList<int>>("busyRows");
    QTest::addColumn<QList<int>>("busyCounts");
    const ReportFilter day = ReportData::Days(5, 5);
    const auto range = [](int First, int Last) {
        QList<int> rows;
        for (int row = First; row <= Last; ++row) {
            rows << row;
        }
        return rows;
    };
    // Rows are 18-minute intervals, 80 to the day, numbered from 1 at 00:00. Here a seance marks
    // the intervals from the one starting nearest its begin to the one starting nearest its end.
    // For example, 10:00 to 10:30 gives 34 (09:54) to 36 (10:30), and 10:10 to 10:20 lies nearest
    // 10:12, row 35 alone.
    const QList<QDateTime> half{ReportData::At(5, 10), ReportData::At(5, 10, 30)};
    // 10:00 to 10:30 and 10:10 to 10:20.
    const QList<QDateTime> nested = half + QList<QDateTime>{ReportData::At(5, 10, 10), ReportData::At(5, 10, 20)};
    QTest::newRow("10:00 to 10:30") << half << QList<int>{1} << day << range(34, 36) << QList<int>(3, 1);
    // The same computer counts once where its seances overlap.
    QTest::newRow("one computer twice") << nested << QList<int>{1, 1} << day << range(34, 36) << QList<int>(3, 1);
    // A second computer raises row 35 to 2.
    QTest::newRow("two computers") << nested << QList<int>{1, 2} << day << range(34, 36) << QList<int>{1, 2, 1};
    QTest::newRow("from the day before") << QList<QDateTime>{ReportData::At(4, 22), ReportData::At(5, 0, 30)}
                                         << QList<int>{1} << day << range(1, 3) << QList<int>(3, 1);
    QTest::newRow("beyond the period") << QList<QDateTime>{ReportData::At(5, 23, 30), ReportData::At(6, 2)}
                                       << QList<int>{1} << day << range(79, 80) << QList<int>(2, 1);
    QTest::newRow("spanning the period") << QList<QDateTime>{ReportData::At(4, 20), ReportData::At(6, 2)}
                                         << QList<int>{1} << day << range(1, 80) << QList<int>(80, 1);
    // A computer numbered 0 counts like any other.
    QTest::newRow("computer 0") << half << QList<int>{0} << day << range(34, 36) << QList<int>(3, 1);
    QTest::newRow("nothing") << QList<QDateTime>{} << QList<int>{} << day << QList<int>{} << QList<int>{};
    ReportFilter third = day;
    third.Computer = 3;
    QTest::newRow("filtered computer") << nested << QList<int>{1, 3} << third << range(35, 35) << QList<int>{1};
}

void TestReportLoaders::occupancy()
{
    QFETCH(QList<QDateTime>, seances);
    QFETCH(QList<int>, computers);
    QFETCH(ReportFilter, filter);
    QFETCH(QList<int>, busyRows);
    QFETCH(QList<int>, busyCounts);
    // The program refuses a number 0; an older database may hold one all the same.
    QVERIFY(m_db->Execute(QStringLiteral("INSERT INTO Computers (Num, IP, Name) VALUES (0, '127.0.0.200', '')")));
    QString err;
    // Its code, for the seance that runs on it.
    const auto zeroRecord =
        m_db->Table(QStringLiteral("Computers"))->GetRecordByFieldValue(QStringLiteral("Num"), 0, err);
    QVERIFY2(zeroRecord, qPrintable(err));
    const qint32 zero = zeroRecord->Code();
    for (int i = 0; i < computers.size(); ++i) {
        const int num = computers.at(i);
        // seances holds two moments for each entry of computers.
        m_data->AddSeance(num == 0 ? zero : m_data->Computer(num), seances.at(2 * i), seances.at(2 * i + 1));
    }

    OccupancyLoader loader(filter);
    QVERIFY2(LoadToEnd(loader, err), qPrintable(err));
    // Intervals zeros, with the busy rows set by their 1-based numbers.
    QList<qint32> expected(Occupancy::Intervals, 0);
    for (int i = 0; i < busyRows.size(); ++i) {
        expected[busyRows.at(i) - 1] = busyCounts.at(i);
    }
    QCOMPARE(loader.Result().Counts(), expected);
    const QStringList labels = loader.Result().Labels();
    QCOMPARE(labels.size(), Occupancy::Intervals);
    // Labels start with a space and step by 18 minutes.
    QCOMPARE(labels.mid(0, 2), QStringList({QStringLiteral(" 00:00"), QStringLiteral(" 00:18")}));
}

// Each row is a list of wall-clock moments for history lines, laid out so that step edges fall in
// hard places.
void TestReportLoaders::stepsReadEveryRowOnce_data()
{
    QTest::addColumn<QStringList>("moments");
    constexpr int Step = PeriodRows::StepRows;
    // Wall-clock times of the club's zone, as the rows keep them.
    const auto wall = [](const QDateTime &Moment) {
        return Moment.toString(u"yyyy-MM-dd hh:mm:ss");
    };
    QStringList dense;
    // 3 × StepRows + 17 rows, five to a second, so steps end amid rows of one second.
    for (int i = 0; i < 3 * Step + 17; ++i) {
        // Five a second, as fifty computers each fetching an address every ten seconds.
        dense << wall(ReportData::At(5, 10).addSecs(i / 5));
    }
    QTest::newRow("a dense day") << dense;
    QStringList afterQuiet;
    // Eight rows a week apart from the 1st at 12:00:10, then StepRows + 5 rows three to a second
    // from 09:00 on the 1st and on the 2nd.
    for (int week = 0; week < 8; ++week) {
        afterQuiet << wall(ReportData::At(1, 12, 0, 10).addDays(7 * week));
    }
    for (int day = 0; day < 2; ++day) {
        for (int i = 0; i < Step + 5; ++i) {
            afterQuiet << wall(ReportData::At(1, 9).addDays(day).addSecs(i / 3));
        }
    }
    QTest::newRow("dense days after quiet weeks") << afterQuiet;
    QStringList shared;
    for (int i = 0; i < Step + 20; ++i) {
        // Ten rows of one second lie across the first step's edge.
        const int second = i < Step - 3 ? i : (i < Step + 7 ? Step - 3 : i);
        shared << wall(ReportData::At(5, 0).addSecs(second));
    }
    QTest::newRow("rows sharing one second across a step's edge") << shared;
    // 01:30 summer time to 03:30 winter time: the hour from 02:00 comes twice.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime firstPass(QDate(2026, 10, 25), QTime(1, 30), berlin);
    QStringList autumn;
    for (qint64 seconds = 0; seconds < 3 * 3600; seconds += 2) {
        const QDateTime moment = firstPass.addSecs(seconds);
        // Keeps only date and time and drops the zone, so both passes through the hour give the
        // same text, as checked next.
        autumn << wall(QDateTime(moment.date(), moment.time()));
    }
    QVERIFY(autumn.count(QStringLiteral("2026-10-25 02:30:00")) == 2);
    QTest::newRow("the autumn day's repeated hour") << autumn;
}

void TestReportLoaders::stepsReadEveryRowOnce()
{
    QFETCH(QStringList, moments);
    AddLines(moments);
    // The rows in the order of their time, then of their code (the order they were added in).
    std::vector<int> expected(static_cast<size_t>(moments.size()));
    std::iota(expected.begin(), expected.end(), 0);
    // stable_sort keeps equal moments in insertion order; the text order of this format is time
    // order.
    std::stable_sort(expected.begin(), expected.end(), [&moments](int Left, int Right) {
        return moments.at(Left) < moments.at(Right);
    });
    const QStringList sorted = [&] {
        QStringList copy = moments;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    // from is GetDayBound of the first moment and until the same bound a day after the last, so
    // every row lies in the window.
    const QDateTime from = GetDayBound(QDateTime::fromString(sorted.first(), u"yyyy-MM-dd hh:mm:ss"), false);
    const QDateTime until = GetDayBound(QDateTime::fromString(sorted.last(), u"yyyy-MM-dd hh:mm:ss"), false).addDays(1);

    ReportTable lines;
    QString err;
    // The same window is set on the table's filter and on PeriodRows; Position gives the column
    // indices the callback reads.
    QVERIFY2(lines.Open(QStringLiteral("History"), err), qPrintable(err));
    const auto filter = lines.NewFilter();
    ReportTable::SetWindow(*filter, QStringLiteral("HistoryDate"), from, until);
    PeriodRows rows(from, until);
    rows.Open(lines, QStringLiteral("HistoryDate"), filter);
    const qint32 date = lines.Position(QStringLiteral("HistoryDate"));
    const qint32 description = lines.Position(QStringLiteral("Description"));
    std::vector<int> read;
    QStringList readMoments;
    int steps = 0;
    double progress = 0;
    // Each ReadNext reads one step and hands every row to the callback; the description holds the
    // index AddLines wrote.
    while (!rows.AtEnd()) {
        const size_t before = read.size();
        QVERIFY2(rows.ReadNext(
                     [&](const Rollstrake::RecordReader &Row, QString &) {
                         read.push_back(TextAt(Row, description).toInt());
                         readMoments << DateAt(Row, date).toString(u"yyyy-MM-dd hh:mm:ss");
                         return true;
                     },
                     err),
                 qPrintable(err));
        // A step never holds more than StepRows rows, and Progress never falls.
        QVERIFY(read.size() - before <= size_t(PeriodRows::StepRows));
        QVERIFY(rows.Progress() >= progress);
        progress = rows.Progress();
        ++steps;
    }
    QCOMPARE(read.size(), expected.size());
    QCOMPARE(read, expected);
    QCOMPARE(readMoments, sorted);
    // There is one step more than the full steps: 3 × StepRows + 17 rows take 4.
    QCOMPARE(steps, int(moments.size()) / PeriodRows::StepRows + 1);
    // Progress ends at exactly 1.
    QCOMPARE(rows.Progress(), 1.0);
}

// Writes the lines with one prepared INSERT in a single database transaction, binding each moment
// as text so the repeated autumn hour is stored as given. PostgreSQL needs the text cast to
// TIMESTAMP(0). Each line's description is its index.
void TestReportLoaders::AddLines(const QStringList &Moments)
{
    QSqlDatabase database = Rollstrake::Connection::Current()->Database();
    QVERIFY(database.transaction());
    QSqlQuery query(database);
    const bool typed = Rollstrake::Connection::CurrentDialect() == Rollstrake::SqlDialect::PostgreSQL;
    QVERIFY2(query.prepare(QStringLiteral("INSERT INTO History (HistoryDate, ComputerNum, Description) VALUES (%1,1,?)")
                               .arg(typed ? QStringLiteral("CAST(? AS TIMESTAMP(0))") : QStringLiteral("?"))),
             qPrintable(query.lastError().text()));
    for (qsizetype i = 0; i < Moments.size(); ++i) {
        query.addBindValue(Moments.at(i));
        query.addBindValue(QString::number(i));
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
    QVERIFY(database.commit());
}

void TestReportLoaders::AddEdgeRow(ReportKind Kind, const QDateTime &Moment, int Index)
{
    // Seances and chart seances last one minute, as the expected occupancy assumes.
    const QDateTime minuteLater = Moment.addSecs(60);
    switch (Kind) {
    case ReportKind::Seances:
        // Computers cycle 1 to 3, and the seance is paid 1 at its begin.
        m_data->Pay(m_data->AddSeance(m_data->Computer(1 + Index % 3), Moment, minuteLater), Moment, 1);
        break;
    case ReportKind::NightReserves: {
        // Paid the day before its night; the night kept with a time of day, as other tools write it.
        const QDateTime night = GetDayBound(Moment, false).addDays(1);
        const qint32 reserve = m_db->AddReserve(m_data->Computer(1), m_data->Desktop(), m_data->Rate(), night, true);
        m_data->Pay(0, Moment, 1, 0, reserve);
        QVERIFY(m_db->Execute(QStringLiteral("UPDATE NightReserves SET NightDate='%1' WHERE Code=%2")
                                  .arg(night.toString(u"yyyy-MM-dd hh:mm:ss"))
                                  .arg(reserve)));
        break;
    }
    case ReportKind::CardPays:
        // A card of its own, numbered 1000 + Index, for each top-up.
        m_data->TopUp(m_data->AddCard(QString::number(1000 + Index), QStringLiteral("Лис")), Moment, 1);
        break;
    case ReportKind::Services:
        // A service type of its own, named by Index and priced 1, sold once.
        m_data->Sell(m_data->AddServiceType(QString::number(Index), Currency(1)), 1, Moment, QString());
        break;
    case ReportKind::Internet:
        m_data->Access(m_data->Computer(1), Moment, QStringLiteral("http://example.org/%1").arg(Index));
        break;
    case ReportKind::History:
        m_data->AddHistory(Moment, 1, QString::number(Index));
        break;
    case ReportKind::Chart:
        // A computer of its own, so that the chart counts each seance.
        m_data->AddSeance(m_db->AddComputer(100 + Index), Moment, minuteLater);
        break;
    }
}

// One row per report kind, the chart included.
void TestReportLoaders::rowsOnStepEdges_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::newRow("seances") << ReportKind::Seances;
    QTest::newRow("night reserves") << ReportKind::NightReserves;
    QTest::newRow("card top-ups") << ReportKind::CardPays;
    QTest::newRow("services") << ReportKind::Services;
    QTest::newRow("internet") << ReportKind::Internet;
    QTest::newRow("history") << ReportKind::History;
    QTest::newRow("chart") << ReportKind::Chart;
}

void TestReportLoaders::rowsOnStepEdges()
{
    QFETCH(ReportKind, kind);
    // A row at every day's first and last second, the period's edges among them, and more rows
    // within one second than a step holds, so that a step's edge falls among rows of one time.
    ReportFilter filter;
    // The period runs from 1 October to 31 December 2026 23:59:59.
    filter.DateFrom = DateValue::Make(2026, 10, 1);
    filter.DateTo = DateValue::Make(2026, 12, 31, 23, 59, 59);
    QStringList moments;
    Occupancy expected(filter.DateFrom, filter.DateTo);
    QString err;
    Rollstrake::Transaction transaction;
    QVERIFY2(transaction.Begin(err), qPrintable(err));
    // Days from 1 October to 31 December: 92 days with two rows each, at 00:00:00 and 23:59:59.
    for (QDateTime day = filter.DateFrom; day < filter.DateTo; day = day.addDays(1)) {
        for (const QDateTime &moment : {day, day.addSecs(24 * 3600 - 1)}) {
            AddEdgeRow(kind, moment, int(moments.size()));
            // The expected chart gets the same one-minute seances.
            expected.Add(int(moments.size()), moment, moment.addSecs(60));
            // The cell text of each moment, to compare with the listed first column.
            moments << ReportCell::DateTime(moment).Text();
        }
    }
    const QDateTime busy = DateValue::Make(2026, 11, 15, 18, 30);
    // StepRows + 1 rows at 18:30 on 15 November, one more than a step holds.
    for (int i = 0; i <= PeriodRows::StepRows; ++i) {
        AddEdgeRow(kind, busy, int(moments.size()));
        expected.Add(int(moments.size()), busy, busy.addSecs(60));
        moments << ReportCell::DateTime(busy).Text();
    }
    QVERIFY2(transaction.Commit(err), qPrintable(err));
    // Both sides are sorted, so only which rows are listed is compared, not their order.
    moments.sort();

    // The chart has no rows; its interval counts are compared instead.
    if (kind == ReportKind::Chart) {
        OccupancyLoader loader(filter);
        QVERIFY2(LoadToEnd(loader, err), qPrintable(err));
        QCOMPARE(loader.Result().Counts(), expected.Counts());
        return;
    }
    const Loaded loaded = Load(kind, filter);
    QVERIFY2(loaded.Ok, qPrintable(loaded.Error));
    QStringList listed = Column(loaded.Rows, 0);
    listed.sort();
    QCOMPARE(listed, moments);
    QCOMPARE(loaded.Totals.Count, qint64(moments.size()));
    // Internet and history have no sums, so their total stays 0; every other row adds 1.
    const bool withSum = kind != ReportKind::Internet && kind != ReportKind::History;
    QCOMPARE(loaded.Totals.Sum, Currency(withSum ? int(moments.size()) : 0));
}

QTEST_GUILESS_MAIN(TestReportLoaders)
#include "tst_reportloaders.moc"
