// WHERE clauses, ORDER BY and UPDATE texts, without a database.
#include "datevalue.h"
#include "entitylib.h"
#include "schemareader.h"
#include "sqldialect.h"
#include "testprobe.h"

#include <QTest>

using namespace Rollstrake;

// Registers SqlDialect with Qt's metatype system, so conditions_data can use it as a QTest column
// and conditions can read it back with QFETCH.
Q_DECLARE_METATYPE(Rollstrake::SqlDialect)

class TestFilterTexts : public QObject
{
    Q_OBJECT

private:
    // Parsed once in initTestCase; every test draws a fresh filter or record from it, so slot
    // values set in one test never reach another.
    std::shared_ptr<Tables> m_tables;

    // Every test works on table "T"; the lookup needs initTestCase to have filled m_tables first.
    std::shared_ptr<Table> T() const
    {
        return m_tables->Item(QStringLiteral("T"));
    }

private slots:

    void initTestCase()
    {
        m_tables = std::make_shared<Tables>();
        // Six fields in this order: A, B, Name, Seance, BeginDate, Moment. Only A and B carry
        // SORTED, which gives the ORDER BY below; B and Name are VARCHAR, while A and Seance have
        // no TYPE, so their values come out unquoted, as in [Seance]=5. The field order also fixes
        // the slot order of filters and the SET order of UPDATE texts.
        const QStringList lines = {
            QStringLiteral("{TABLE}"),         QStringLiteral("{NAME=T}"),         QStringLiteral("{FIELD}"),
            QStringLiteral("{NAME=A}"),        QStringLiteral("{SORTED}"),         QStringLiteral("{/FIELD}"),
            QStringLiteral("{FIELD}"),         QStringLiteral("{NAME=B}"),         QStringLiteral("{TYPE=VARCHAR}"),
            QStringLiteral("{SORTED}"),        QStringLiteral("{/FIELD}"),         QStringLiteral("{FIELD}"),
            QStringLiteral("{NAME=Name}"),     QStringLiteral("{TYPE=VARCHAR}"),   QStringLiteral("{/FIELD}"),
            QStringLiteral("{FIELD}"),         QStringLiteral("{NAME=Seance}"),    QStringLiteral("{/FIELD}"),
            QStringLiteral("{FIELD}"),         QStringLiteral("{NAME=BeginDate}"), QStringLiteral("{TYPE=DATE}"),
            QStringLiteral("{/FIELD}"),        QStringLiteral("{FIELD}"),          QStringLiteral("{NAME=Moment}"),
            QStringLiteral("{TYPE=DATETIME}"), QStringLiteral("{/FIELD}"),         QStringLiteral("{/TABLE}")};
        QString error;
        // ParseStructFile reports failure by returning false and filling error, which QVERIFY2
        // prints.
        QVERIFY2(SchemaReader::ParseStructFile(*m_tables, lines, true, error), qPrintable(error));
    }

    void newFilterReadsAll()
    {
        const auto filter = T()->GetNewFilter();
        // One slot per field: six fields give six slots.
        QCOMPARE(filter->Count(), 6);
        QCOMPARE(filter->Table(), T());
        QVERIFY(!filter->IsFilterSet());
        // A filter with no slot set yields an empty string, not a bare " WHERE".
        QCOMPARE(TestProbe::GetWhereClause(*filter, SqlDialect::Access), QString());
        // Only SORTED fields are listed, in field order: A then B.
        QCOMPARE(TestProbe::OpenRecordset(*T(), filter), QStringLiteral("SELECT * FROM [T] ORDER BY [A], [B]"));
        // PostgreSQL writes identifiers lower-cased in double quotes and wraps only the text field
        // B in LOWER with the ICU collation; SQLite keeps bracketed names and adds COLLATE
        // RU_NOCASE to B alone.
        QCOMPARE(TestProbe::GetOrderBy(*T()->Fields(), SqlDialect::PostgreSQL),
                 QStringLiteral(" ORDER BY \"a\", LOWER(\"b\" COLLATE \"ru-x-icu\")"));
        QCOMPARE(TestProbe::GetOrderBy(*T()->Fields(), SqlDialect::SQLite),
                 QStringLiteral(" ORDER BY [A], [B] COLLATE RU_NOCASE"));
    }

    void keyFilterWins()
    {
        const auto filter = T()->GetNewFilter();
        // The lower-case name still finds field A.
        filter->Item(QStringLiteral("a"))->SetValue(1);
        // With a code set, the clause is just Code=7: the value on slot A is left out and
        // IsFilterSet stays false.
        filter->SetCode(7);
        QVERIFY(!filter->IsFilterSet());
        QCOMPARE(TestProbe::GetWhereClause(*filter, SqlDialect::Access), QStringLiteral(" WHERE Code=7"));
    }

    void conditions_data()
    {
        QTest::addColumn<SqlDialect>("dialect");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("value2");
        QTest::addColumn<bool>("includeEmpty");
        QTest::addColumn<QString>("where");
        // An invalid QVariant for rows whose condition takes no second value.
        const QVariant none;
        QTest::newRow("equal") << SqlDialect::Access << "Seance" << int(cEqual) << QVariant(5) << none << false
                               << " WHERE [Seance]=5";
        // The value is trimmed, wrapped in % on both sides, and its single quote doubled: " ab'c "
        // becomes '%ab''c%'.
        QTest::newRow("like quote") << SqlDialect::Access << "Name" << int(cLike) << QVariant(QStringLiteral(" ab'c "))
                                    << none << false << " WHERE [Name] LIKE '%ab''c%'";
        // cLeftLike puts % only before the value; on SQLite the column is wrapped in RU_LOWER.
        QTest::newRow("left like") << SqlDialect::SQLite << "Name" << int(cLeftLike) << QVariant(QStringLiteral("x"))
                                   << none << false << " WHERE RU_LOWER([Name]) LIKE '%x'";
        // The pattern is lower-cased too, Ё included, to match RU_LOWER on the column.
        QTest::newRow("sqlite like") << SqlDialect::SQLite << "Name" << int(cLike) << QVariant(QStringLiteral("ЁлКа"))
                                     << none << false << " WHERE RU_LOWER([Name]) LIKE '%ёлка%'";
        // On SQLite an equality on text compares through COLLATE RU_NOCASE instead of lowering
        // both sides.
        QTest::newRow("sqlite text") << SqlDialect::SQLite << "Name" << int(cEqual) << QVariant(QStringLiteral("Ab"))
                                     << none << false << " WHERE [Name] COLLATE RU_NOCASE='Ab'";
        // A zero value with includeEmpty false adds no condition, so the whole clause is empty.
        QTest::newRow("zero skipped") << SqlDialect::Access << "Seance" << int(cEqual) << QVariant(0) << none << false
                                      << "";
        QTest::newRow("zero included") << SqlDialect::Access << "Seance" << int(cEqual) << QVariant(0) << none << true
                                       << " WHERE [Seance]=0";
        QTest::newRow("more zero") << SqlDialect::Access << "Seance" << int(cMore) << QVariant(0) << none << true
                                   << " WHERE [Seance]>0";
        // Text that is not a number, on a numeric field, is written as 0, so none of it reaches
        // the SQL.
        QTest::newRow("not a number") << SqlDialect::Access << "Seance" << int(cEqual)
                                      << QVariant(QStringLiteral("1 OR 1=1")) << none << true << " WHERE [Seance]=0";
        // DATE fields use the {d '…'} literal with the date only.
        QTest::newRow("between days") << SqlDialect::Access << "BeginDate" << int(cBetween)
                                      << QVariant(DateValue::Make(2003, 3, 1)) << QVariant(DateValue::Make(2003, 3, 31))
                                      << false << " WHERE [BeginDate] BETWEEN {d '2003-03-01'} AND {d '2003-03-31'}";
        // DATETIME fields use {ts '…'}; the first bound, given without a time, is written as
        // midnight.
        QTest::newRow("between moments")
            << SqlDialect::SqlServer << "Moment" << int(cBetween) << QVariant(DateValue::Make(2003, 3, 1))
            << QVariant(DateValue::Make(2003, 3, 31, 23, 59, 59)) << false
            << " WHERE [Moment] BETWEEN {ts '2003-03-01 00:00:00'} AND {ts '2003-03-31 23:59:59'}";
        // cFromUntil keeps the first bound inclusive and the second exclusive: from March 1 up to,
        // not including, April 1.
        QTest::newRow("from until moments")
            << SqlDialect::SqlServer << "Moment" << int(cFromUntil) << QVariant(DateValue::Make(2003, 3, 1))
            << QVariant(DateValue::Make(2003, 4, 1)) << false
            << " WHERE [Moment]>={ts '2003-03-01 00:00:00'} AND [Moment]<{ts '2003-04-01 00:00:00'}";
        // Both sides go through LOWER with the ICU collation, so the comparison ignores case.
        QTest::newRow("postgres text")
            << SqlDialect::PostgreSQL << "Name" << int(cNotEqual) << QVariant(QStringLiteral("Ab")) << none << false
            << " WHERE LOWER(\"name\" COLLATE \"ru-x-icu\")<>LOWER('Ab' COLLATE \"ru-x-icu\")";
        // cRightLike puts % after the value; ILIKE with ESCAPE '' leaves the backslash as an
        // ordinary character.
        QTest::newRow("postgres like") << SqlDialect::PostgreSQL << "Name" << int(cRightLike)
                                       << QVariant(QStringLiteral("a\\b")) << none << false
                                       << " WHERE \"name\" COLLATE \"ru-x-icu\" ILIKE 'a\\b%' ESCAPE ''";
        // A DATE field drops the 10:00 of the value and writes a DATE literal.
        QTest::newRow("postgres date") << SqlDialect::PostgreSQL << "BeginDate" << int(cMoreOrEqual)
                                       << QVariant(DateValue::Make(2003, 3, 1, 10, 0)) << none << false
                                       << " WHERE \"begindate\">=DATE '2003-03-01'";
        QTest::newRow("unknown condition")
            << SqlDialect::Access << "Seance" << 42 << QVariant(1) << none << false << " WHERE [Seance]";
    }

    void conditions()
    {
        QFETCH(SqlDialect, dialect);
        QFETCH(QString, field);
        QFETCH(int, condition);
        QFETCH(QVariant, value);
        QFETCH(QVariant, value2);
        QFETCH(bool, includeEmpty);
        QFETCH(QString, where);
        // Only the slot for this row's field is set; every other slot keeps its defaults and adds
        // nothing.
        const auto filter = T()->GetNewFilter();
        const auto slot = filter->Item(field);
        slot->SetCondition(static_cast<enCondition>(condition));
        slot->SetValue(value);
        slot->SetValue2(value2);
        slot->SetIncludeEmpty(includeEmpty);
        QCOMPARE(TestProbe::GetWhereClause(*filter, dialect), where);
    }

    void slotsInFieldOrder()
    {
        const auto filter = T()->GetNewFilter();
        // B is set before A, yet the clause lists A first: slots follow field order and are joined
        // with AND.
        filter->Item(QStringLiteral("B"))->SetValue(QStringLiteral("x"));
        filter->Item(QStringLiteral("A"))->SetValue(1);
        QVERIFY(filter->IsFilterSet());
        QCOMPARE(TestProbe::GetWhereClause(*filter, SqlDialect::Access), QStringLiteral(" WHERE [A]=1 AND [B]='x'"));
        // Items by number count from 1: item 1 is A, and item 0 is null, as is an unknown name.
        QCOMPARE(filter->Item(1)->Field()->mName(), QStringLiteral("A"));
        QVERIFY(!filter->Item(QStringLiteral("none")));
        QVERIFY(!filter->Item(0));
    }

    void updateText()
    {
        const auto record = T()->GetNewRecord();
        // Only A and B are given; the other fields print their defaults: '' for text, 0 for
        // numbers, 1899-12-30 for dates, with midnight added for DATETIME.
        record->DBFields()->Item(QStringLiteral("A"))->SetValue(3);
        record->DBFields()->Item(QStringLiteral("B"))->SetValue(QStringLiteral("x"));
        // The code set here becomes the WHERE Code=12 of the UPDATE; the SET list follows field
        // order with no blanks after the commas.
        TestProbe::SetCode(*record, 12);
        QCOMPARE(TestProbe::GetUpdateSQL(*record),
                 QStringLiteral("UPDATE [T] SET [A]=3,[B]='x',[Name]='',[Seance]=0,[BeginDate]={d '1899-12-30'},"
                                "[Moment]={ts '1899-12-30 00:00:00'} WHERE Code=12"));
        QCOMPARE(TestProbe::GetDeleteSQL(*T(), 12), QStringLiteral("DELETE FROM [T] WHERE Code=12"));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFilterTexts)
#include "tst_filtertexts.moc"
