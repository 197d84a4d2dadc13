// Creating and altering tables and writing preset rows at start, on the engine of this run.
#include "connection.h"
#include "currency.h"
#include "datevalue.h"
#include "entitylib.h"
#include "testdatabase.h"
#include "testprobe.h"
#include "testschema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Rollstrake;

class TestEntityStructure : public QObject
{
    Q_OBJECT

private:
    // Recreated for each test function by init and dropped by cleanup; it supplies the folder for
    // the schema file, the data source and the credentials.
    std::unique_ptr<TestDatabase> m_database;
    // The root of the current start, replaced at each Start, so tables and records taken from an
    // earlier root are fetched again after a restart.
    std::shared_ptr<Root> m_root;

    // Restarts the library on a schema: shuts down whatever root is running, writes the schema
    // text over schema.dbs in the database's folder and starts a new root on it, returning the
    // root's result with its message in error. Calling it again on the same database is how these
    // tests stand for a later run of the program.
    bool Start(const QByteArray &schema, QString &error)
    {
        // Shut down before the new root is created, so two roots never hold the database at once.
        Root::Shutdown();
        m_root = Root::Create();
        const QString path = m_database->FolderPath() + QStringLiteral("/schema.dbs");
        QFile file(path);
        // Truncate, so a shorter schema leaves no tail of the previous one in the file.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(schema);
        file.close();
        return m_root->Start(m_database->DataSource(), path, error, m_database->UserName(), m_database->Password());
    }

    // Reads every row of a table of the current root; on failure it warns with the message and
    // returns null.
    std::shared_ptr<DBRecords> All(const char *table)
    {
        QString error;
        auto records = m_root->Tables()->Item(QString::fromLatin1(table))->GetDBRecords(nullptr, error);
        if (!records) {
            qWarning() << error;
        }
        return records;
    }

    // From the engine's description of the table's columns, so no failing statement stands for "no".
    bool ColumnExists(const QString &table, const QString &column)
    {
        // QSqlDatabase::record gives an empty record for an unknown table, so a missing table also
        // reads as a missing column, with indexOf giving -1.
        return Connection::Current()->Database().record(table).indexOf(column) >= 0;
    }

    // Runs one statement on the current connection and returns the first column of each result row
    // as text; a failed statement is only warned about and yields an empty list.
    static QStringList Column(const QString &statement)
    {
        QSqlQuery query(Connection::Current()->Database());
        QStringList values;
        if (!query.exec(statement)) {
            qWarning() << query.lastError().text();
        }
        while (query.next()) {
            values << query.value(0).toString();
        }
        return values;
    }

    // The foreign-key indexes of the database, by name.
    static QStringList Indexes()
    {
        // PostgreSQL is reached through ODBC, SQLite otherwise; both queries list every index of
        // the schema, including those the engine makes on its own.
        QStringList names =
            TestDatabase::IsOdbc()
                ? Column(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname=current_schema()"))
                : Column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"));
        // Only names with the IX_ prefix are kept, which drops the engine's automatic indexes and
        // those behind primary keys.
        names.removeIf([](const QString &name) { return !name.startsWith(QStringLiteral("IX_")); });
        // Sorted so that comparisons with expected lists do not depend on catalog order.
        names.sort();
        return names;
    }

    // Changes whenever a table, column or index is created, altered or made again.
    static QStringList CatalogStamp()
    {
        if (TestDatabase::IsOdbc()) {
            // One line per relation of the schema, tables and indexes alike: a new relation adds a
            // line, one dropped and made again gets a new oid, and an added column raises
            // relnatts, so equal stamps mean nothing was rebuilt.
            return Column(QStringLiteral("SELECT relname || ':' || oid::text || ':' || relnatts::text FROM pg_class "
                                         "WHERE relnamespace=current_schema()::regnamespace ORDER BY relname"));
        }
        // SQLite raises schema_version on every schema change, so a single number serves as the
        // stamp.
        return Column(QStringLiteral("PRAGMA schema_version"));
    }

    // The columns of an index as the engine keeps them, unquoted, e.g. "(desktop, begindate)"; empty when missing.
    static QString IndexColumns(const QString &name)
    {
        // The whole stored CREATE INDEX text on either engine; when no row matches, value(0) on
        // the empty list gives an empty string.
        const QString definition =
            TestDatabase::IsOdbc()
                ? Column(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname='") + name + QLatin1Char('\''))
                      .value(0)
                : Column(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name='") + name
                         + QLatin1Char('\''))
                      .value(0);
        // Keeps the text from the last opening parenthesis, lower-cased, without brackets or
        // double quotes: CREATE INDEX "IX_Seances_Day_Desktop" ON Seances ("Day", "Desktop") gives
        // (day, desktop).
        return definition.mid(definition.lastIndexOf(QLatin1Char('(')))
            .toLower()
            .remove(QRegularExpression(QStringLiteral("[\\[\\]\"]")));
    }

    // The engine's plan of a read; the sequential scan is switched off on PostgreSQL so that a tiny
    // table still shows whether an index can serve the read at all.
    static QString Plan(const QString &statement)
    {
        // The setting is switched back on right after the plan is read, so later statements are
        // planned normally.
        if (TestDatabase::IsOdbc()) {
            // Runs one setting through the connection and only warns when it is refused, so the
            // plan is still taken.
            const auto set = [](const QString &setting) {
                QString description;
                if (!Connection::Current()->Execute(setting, description)) {
                    qWarning() << setting << description;
                }
            };
            set(QStringLiteral("SET enable_seqscan = off"));
            // EXPLAIN returns each line of the plan as a row of one column; the lines are joined
            // by newlines.
            const QString plan = Column(QStringLiteral("EXPLAIN ") + statement).join(QLatin1Char('\n'));
            set(QStringLiteral("SET enable_seqscan = on"));
            return plan;
        }
        QSqlQuery query(Connection::Current()->Database());
        QStringList lines;
        // SQLite's EXPLAIN QUERY PLAN returns the columns id, parent, notused and detail; the
        // fourth, at index 3, holds the readable step, such as a search using a named index.
        if (!query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement)) {
            qWarning() << query.lastError().text();
        }
        while (query.next()) {
            lines << query.value(3).toString();
        }
        return lines.join(QLatin1Char('\n'));
    }

private slots:

    // Each test function gets a new database, so no table, index or row carries over from another.
    void init()
    {
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->IsReady(), qPrintable(m_database->Error()));
    }

    // The root is released and shut down before the database it uses is destroyed.
    void cleanup()
    {
        m_root.reset();
        Root::Shutdown();
        m_database.reset();
    }

    // Fields that only look up other tables get no column, while the stored foreign key Parent
    // does; a second start on the unchanged schema succeeds and adds no rows.
    void createsTablesWithoutLookupColumns()
    {
        QString error;
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        QVERIFY(ColumnExists(QStringLiteral("Desktops"), QStringLiteral("Parent")));
        QVERIFY(!ColumnExists(QStringLiteral("Desktops"), QStringLiteral("Children")));
        QVERIFY(!ColumnExists(QStringLiteral("Desktops"), QStringLiteral("SeanceSum")));
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        QCOMPARE(All("Desktops")->Count(), 0);
    }

    // Each foreign-key column of the test schema gets one index named IX_<table>_<field>, and a
    // second start neither adds nor remakes any.
    void foreignKeyColumnsIndexedOnce()
    {
        QString error;
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        const QStringList expected{QStringLiteral("IX_Desktops_Parent"),
                                   QStringLiteral("IX_Locked_Seance"),
                                   QStringLiteral("IX_Seances_Desktop")};
        QCOMPARE(Indexes(), expected);
        const QStringList stamp = CatalogStamp();
        QVERIFY(!stamp.isEmpty());
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        // An unchanged stamp shows that the restart created, altered and rebuilt nothing.
        QCOMPARE(CatalogStamp(), stamp);
        QCOMPARE(Indexes(), expected);
    }

    void existingTableGetsIndexOnNextStart()
    {
        // A database made before its foreign-key columns were indexed.
        const QByteArray schema = "{TABLE}\n{NAME=Owners}\n{FIELD}\n{NAME=Name}\n{TYPE=VARCHAR}\n{/FIELD}\n{/TABLE}\n"
                                  "{TABLE}\n{NAME=Items}\n{FIELD}\n{NAME=Owner}\n{CLASS=FOREIGNKEY}\n"
                                  "{TABLEFORLOOKUP=Owners}\n{FIELDFORLOOKUP=Name}\n{/FIELD}\n"
                                  "{FIELD}\n{NAME=Label}\n{TYPE=VARCHAR}\n{/FIELD}\n{/TABLE}\n";
        QString error;
        QVERIFY2(Start(schema, error), qPrintable(error));
        QString description;
        // Dropping the index by hand leaves the table with an unindexed foreign-key column, and
        // the row written next must survive the index being added later.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("DROP INDEX \"IX_Items_Owner\""), description),
                 qPrintable(description));
        // Owner 7 refers to no row, since Owners is still empty, and the insert goes through
        // anyway.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("INSERT INTO Items (Owner, Label) VALUES (7, 'a')"),
                                                description),
                 qPrintable(description));
        QCOMPARE(Indexes(), QStringList());

        // The next start sees the column without its index and creates it, leaving the table and
        // its row as they were.
        QVERIFY2(Start(schema, error), qPrintable(error));
        QCOMPARE(Indexes(), QStringList{QStringLiteral("IX_Items_Owner")});
        const auto items = All("Items");
        QCOMPARE(items->Count(), 1);
        // GetByIndex counts from 1; the hand-written Owner value 7 reads back unchanged.
        QCOMPARE(items->GetByIndex(1)->DBFields()->Item(QStringLiteral("Owner"))->Value().toInt(), 7);
        const QStringList stamp = CatalogStamp();
        // A third start finds the index in place and changes nothing.
        QVERIFY2(Start(schema, error), qPrintable(error));
        QCOMPARE(CatalogStamp(), stamp);
    }

    // A foreign-key column that a later schema adds to an existing table gets its index in that
    // same start; here the key refers back to its own table.
    void addedForeignKeyColumnGetsIndex()
    {
        const QByteArray before = "{TABLE}\n{NAME=Items}\n{FIELD}\n{NAME=Label}\n{TYPE=VARCHAR}\n{/FIELD}\n{/TABLE}\n";
        const QByteArray after = "{TABLE}\n{NAME=Items}\n{FIELD}\n{NAME=Label}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Parent}\n{CLASS=FOREIGNKEY}\n{TABLEFORLOOKUP=Items}\n"
                                 "{FIELDFORLOOKUP=Label}\n{/FIELD}\n{/TABLE}\n";
        QString error;
        QVERIFY2(Start(before, error), qPrintable(error));
        QCOMPARE(Indexes(), QStringList());
        QVERIFY2(Start(after, error), qPrintable(error));
        QCOMPARE(Indexes(), QStringList{QStringLiteral("IX_Items_Parent")});
    }

    // Columns added to a table that already holds rows are filled for those rows: with no type the
    // field reads as 0, VARCHAR as empty, DATETIME and DATE as DateValue::Zero, and a field with
    // DEFAULT as given.
    void addedColumnGetsDefault()
    {
        const QByteArray before = "{TABLE}\n{NAME=Items}\n{FIELD}\n{NAME=Name}\n{TYPE=VARCHAR}\n{/FIELD}\n{/TABLE}\n";
        QString error;
        QVERIFY2(Start(before, error), qPrintable(error));
        // Two rows are written under the earlier schema, so the added columns must reach rows that
        // were made before they existed.
        for (const char *name : {"one", "two"}) {
            auto record = m_root->Tables()->Item(QStringLiteral("Items"))->GetNewRecord();
            record->DBFields()->Item(QStringLiteral("Name"))->SetValue(QString::fromLatin1(name));
            QVERIFY2(record->Update(error), qPrintable(error));
        }
        const QByteArray after = "{TABLE}\n{NAME=Items}\n{FIELD}\n{NAME=Name}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Count}\n{/FIELD}\n{FIELD}\n{NAME=Label}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Moment}\n{TYPE=DATETIME}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Day}\n{TYPE=DATE}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Price}\n{TYPE=DOUBLE}\n{DEFAULT=12.5}\n{/FIELD}\n"
                                 "{FIELD}\n{NAME=Title}\n{TYPE=VARCHAR}\n{DEFAULT=Без имени}\n{/FIELD}\n{/TABLE}\n";
        QVERIFY2(Start(after, error), qPrintable(error));
        const auto records = All("Items");
        QCOMPARE(records->Count(), 2);
        for (const auto &record : *records) {
            const auto &fields = *record->DBFields();
            // Count has no TYPE line, and its value still reads as the number 0.
            QCOMPARE(fields.Item(QStringLiteral("Count"))->Value().toDouble(), 0.0);
            QCOMPARE(fields.Item(QStringLiteral("Label"))->Value().toString(), QString());
            QCOMPARE(fields.Item(QStringLiteral("Moment"))->Value().toDateTime(), DateValue::Zero());
            QCOMPARE(fields.Item(QStringLiteral("Day"))->Value().toDateTime(), DateValue::Zero());
            // The DOUBLE default 12.5 comes back as a Currency of 125000 units, so one unit is a
            // ten-thousandth: 12.5 × 10000 = 125000.
            QCOMPARE(fields.Item(QStringLiteral("Price"))->Value().value<Currency>(), Currency::FromUnits(125000));
            // A non-Latin default arrives unchanged in the rows that existed before the column.
            QCOMPARE(fields.Item(QStringLiteral("Title"))->Value().toString(), QStringLiteral("Без имени"));
        }
    }

    // Names the schema reader accepts that are also SQL keywords: each serves as a table and as a
    // field, stored, added to an existing table, filtered, sorted, summed, indexed and deleted.
    void keywordNamesRoundTrip_data()
    {
        // Each row pairs two keywords: owner names the table referred to, name both the referring
        // table and a field of the owner; the rows rotate so that every keyword takes both roles.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        QTest::newRow("When") << QStringLiteral("Order") << QStringLiteral("When");
        QTest::newRow("Order") << QStringLiteral("Select") << QStringLiteral("Order");
        QTest::newRow("Group") << QStringLiteral("When") << QStringLiteral("Group");
        QTest::newRow("Select") << QStringLiteral("Group") << QStringLiteral("Select");
    }

    void keywordNamesRoundTrip()
    {
        QFETCH(QString, owner);
        QFETCH(QString, name);
        // The owner table's rows, under the name; the table of the name refers to them.
        const QString before = QStringLiteral("{TABLE}\n{NAME=%1}\n{FIELD}\n{NAME=Note}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                                              "{/TABLE}\n")
                                   .arg(owner);
        // The later schema gives the owner a unique, sorted field called name, a lookup Rows of
        // the name table's rows that refer to it, and Total summing their name field; the name
        // table holds a foreign key called owner and a DOUBLE field with TOTAL=SUM.
        const QString after =
            QStringLiteral("{TABLE}\n{NAME=%1}\n{FIELD}\n{NAME=Note}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                           "{FIELD}\n{NAME=%2}\n{TYPE=VARCHAR}\n{UNIQUE}\n{SORTED}\n{/FIELD}\n"
                           "{FIELD}\n{NAME=Rows}\n{CLASS=LOOKUPTABLE}\n{TABLEFORLOOKUP=%2}\n{FIELDFORLOOKUP=%1}\n"
                           "{/FIELD}\n{FIELD}\n{NAME=Total}\n{CLASS=LOOKUPTABLETOTAL}\n{TABLEFORLOOKUP=Rows}\n"
                           "{FIELDFORLOOKUP=%2}\n{/FIELD}\n{/TABLE}\n"
                           "{TABLE}\n{NAME=%2}\n{FIELD}\n{NAME=%1}\n{CLASS=FOREIGNKEY}\n{TABLEFORLOOKUP=%1}\n"
                           "{FIELDFORLOOKUP=%2}\n{/FIELD}\n{FIELD}\n{NAME=%2}\n{TYPE=DOUBLE}\n{TOTAL=SUM}\n{/FIELD}\n"
                           "{/TABLE}\n")
                .arg(owner, name);
        QString error;
        // The owner table gets one row under the earlier schema, so the later start has to add
        // columns to a keyword-named table that holds data.
        QVERIFY2(Start(before.toUtf8(), error), qPrintable(error));
        auto first = m_root->Tables()->Item(owner)->GetNewRecord();
        first->DBFields()->Item(QStringLiteral("Note"))->SetValue(QStringLiteral("old"));
        QVERIFY2(first->Update(error), qPrintable(error));
        QVERIFY2(Start(after.toUtf8(), error), qPrintable(error));
        // A second start on the same schema has to find the keyword-named columns and the index
        // already present.
        QVERIFY2(Start(after.toUtf8(), error), qPrintable(error));
        // The only foreign key is the name table's owner column, hence the single index
        // IX_<name>_<owner>, e.g. IX_When_Order.
        QCOMPARE(Indexes(), QStringList{QStringLiteral("IX_") + name + QLatin1Char('_') + owner});

        const auto owners = m_root->Tables()->Item(owner);
        const auto rows = m_root->Tables()->Item(name);
        // The record taken under the earlier root is read again by its code from the current one.
        first = owners->GetDBRecordByCode(first->Code(), error);
        QVERIFY2(first, qPrintable(error));
        first->DBFields()->Item(name)->SetValue(QStringLiteral("b"));
        QVERIFY2(first->Update(error), qPrintable(error));
        auto second = owners->GetNewRecord();
        second->DBFields()->Item(name)->SetValue(QStringLiteral("a"));
        QVERIFY2(second->Update(error), qPrintable(error));
        auto twin = owners->GetNewRecord();
        twin->DBFields()->Item(name)->SetValue(QStringLiteral("A"));
        // "A" differs from the stored "a" only in letter case, and the unique field refuses it.
        QVERIFY(!twin->Update(error));
        // Amounts in Currency units of a ten-thousandth: the first owner gets 70.0001 and
        // 100.0001, the second 1.0001.
        const std::pair<qint32, qint64> prices[] = {{first->Code(), 700001},
                                                    {first->Code(), 1000001},
                                                    {second->Code(), 10001}};
        for (const auto &[code, units] : prices) {
            auto row = rows->GetNewRecord();
            row->DBFields()->Item(owner)->SetValue(code);
            row->DBFields()->Item(name)->SetValue(QVariant::fromValue(Currency::FromUnits(units)));
            QVERIFY2(row->Update(error), qPrintable(error));
        }

        const auto all = All(qPrintable(owner));
        QVERIFY(all);
        QCOMPARE(all->Count(), 2);
        // Sorting on the name field puts "a" (second) before "b" (first), so position 2 holds the
        // first row with its old note.
        QCOMPARE(all->GetByIndex(1)->DBFields()->Item(name)->Value().toString(), QStringLiteral("a"));
        QCOMPARE(all->GetByIndex(2)->DBFields()->Item(QStringLiteral("Note"))->Value().toString(),
                 QStringLiteral("old"));
        // Searching for "B" finds the row stored as "b", so this lookup ignores letter case.
        const auto found = owners->GetRecordByFieldValue(name, QStringLiteral("B"), error);
        QVERIFY2(found, qPrintable(error));
        QCOMPARE(found->Code(), first->Code());
        // Total over the first owner's rows: 700001 + 1000001 = 1700002 units.
        QCOMPARE(found->DBFields()->Item(QStringLiteral("Total"))->Value().value<Currency>(),
                 Currency::FromUnits(1700002));
        // The column sum over all three rows: 1700002 + 10001 = 1710003 units.
        const QVariant sum = rows->GetSum(name, nullptr, error);
        QVERIFY2(sum.isValid(), qPrintable(error));
        QCOMPARE(sum.value<Currency>(), Currency::FromUnits(1710003));

        // With false the removal is refused because two rows of the name table refer to the first
        // owner; with true it goes through and takes those rows with it, leaving one owner and one
        // row.
        QVERIFY(!owners->Remove(first->Code(), false, error));
        QVERIFY2(owners->Remove(first->Code(), true, error), qPrintable(error));
        QCOMPARE(All(qPrintable(owner))->Count(), 1);
        QCOMPARE(All(qPrintable(name))->Count(), 1);
    }

    // A table as earlier versions made it (names unquoted, so folded to lower case on PostgreSQL,
    // Latin letters only) is read and written under quoted names, and its index is not made again;
    // its texts order and compare in Russian, letter case aside.
    void databaseOfEarlierVersionsOpens()
    {
        const QByteArray schema = "{TABLE}\n{NAME=Legacy}\n{FIELD}\n{NAME=Name}\n{TYPE=VARCHAR}\n{SORTED}\n{/FIELD}\n"
                                  "{FIELD}\n{NAME=Owner}\n{CLASS=FOREIGNKEY}\n{TABLEFORLOOKUP=Legacy}\n"
                                  "{FIELDFORLOOKUP=Name}\n{/FIELD}\n{FIELD}\n{NAME=Заметка}\n{TYPE=VARCHAR}\n{/FIELD}\n"
                                  "{/TABLE}\n";
        QString error;
        // A start on an unrelated table opens the connection, so the table of the earlier layout
        // can be made by hand.
        QVERIFY2(Start("{TABLE}\n{NAME=Other}\n{FIELD}\n{NAME=A}\n{/FIELD}\n{/TABLE}\n", error), qPrintable(error));
        // Unquoted, the PostgreSQL names are stored in lower case; on SQLite the text columns
        // compare with NOCASE and the key is AUTOINCREMENT.
        const QString table =
            TestDatabase::IsOdbc()
                ? QStringLiteral("CREATE TABLE Legacy(Code SERIAL,Name VARCHAR,Owner INTEGER,"
                                 "Заметка VARCHAR,CONSTRAINT PK_Legacy PRIMARY KEY (Code))")
                : QStringLiteral("CREATE TABLE Legacy(Code INTEGER CONSTRAINT PK_Legacy PRIMARY KEY AUTOINCREMENT,"
                                 "[Name] VARCHAR COLLATE NOCASE,[Owner] INTEGER,[Заметка] VARCHAR COLLATE NOCASE)");
        for (const QString &statement :
             {table,
              QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_Legacy_Owner\" ON Legacy (Owner)"),
              QStringLiteral("INSERT INTO Legacy (Name, Owner, Заметка) VALUES ('Old', 0, 'старая'), "
                             "('Яблоко', 0, ''), ('ёлка', 0, ''), ('Ёжик', 0, '')")}) {
            QString description;
            QVERIFY2(Connection::Current()->Execute(statement, description), qPrintable(description));
        }
        // Taken after the hand-made table and index exist, so an equal stamp after the start shows
        // the library took them as they are.
        const QStringList stamp = CatalogStamp();
        QVERIFY2(Start(schema, error), qPrintable(error));
        QCOMPARE(CatalogStamp(), stamp);
        const auto legacy = m_root->Tables()->Item(QStringLiteral("Legacy"));
        auto added = legacy->GetNewRecord();
        added->DBFields()->Item(QStringLiteral("Name"))->SetValue(QStringLiteral("New"));
        // Owner 1 refers to Old, code 1, the first row inserted by hand.
        added->DBFields()->Item(QStringLiteral("Owner"))->SetValue(1);
        QVERIFY2(added->Update(error), qPrintable(error));
        const auto all = All("Legacy");
        QVERIFY(all);
        QStringList names;
        for (const auto &record : *all) {
            names << record->DBFields()->Item(QStringLiteral("Name"))->Value().toString();
        }
        // Sorted on Name: Ёжик and ёлка compare by their second letters whatever their case, both
        // come before Яблоко, and the Cyrillic names come before the Latin New and Old.
        QCOMPARE(names,
                 QStringList({QStringLiteral("Ёжик"),
                              QStringLiteral("ёлка"),
                              QStringLiteral("Яблоко"),
                              QStringLiteral("New"),
                              QStringLiteral("Old")}));
        // The fifth row is Old, the only one with a note, read back through the non-Latin column
        // name.
        QCOMPARE(all->GetByIndex(5)->DBFields()->Item(QStringLiteral("Заметка"))->Value().toString(),
                 QStringLiteral("старая"));
        // The upper-case search text finds the mixed-case row; code 4 is its place in the
        // hand-made insert.
        const auto hedgehog = legacy->GetRecordByFieldValue(QStringLiteral("Name"), QStringLiteral("ЁЖИК"), error);
        QVERIFY2(hedgehog, qPrintable(error));
        QCOMPARE(hedgehog->Code(), 4);
        const auto owned = legacy->GetRecordsByFieldValue(QStringLiteral("Owner"), 1, error);
        QVERIFY2(owned, qPrintable(error));
        QCOMPARE(owned->Count(), 1);
        // Refused, because New still refers to row 1.
        QVERIFY(!legacy->Remove(1, false, error));
    }

    void presetRowsNotDuplicated()
    {
        // Config has two preset rows keyed by its unique FieldName; Plain has no unique field, and
        // its second preset row gives no value for B.
        const QByteArray schema =
            "{TABLE}\n{NAME=Config}\n{FIELD}\n{NAME=FieldName}\n{TYPE=VARCHAR}\n{UNIQUE}\n{/FIELD}\n"
            "{FIELD}\n{NAME=FieldValue}\n{TYPE=VARCHAR}\n{/FIELD}\n"
            "{VALUE}\n{CODE=1}\n{FieldName=Port}\n{FieldValue=2002}\n{/VALUE}\n"
            "{VALUE}\n{CODE=2}\n{FieldName=Name}\n{FieldValue=Клуб}\n{/VALUE}\n{/TABLE}\n"
            "{TABLE}\n{NAME=Plain}\n{FIELD}\n{NAME=A}\n{/FIELD}\n{FIELD}\n{NAME=B}\n"
            "{TYPE=VARCHAR}\n{/FIELD}\n"
            "{VALUE}\n{CODE=1}\n{A=1}\n{B=x}\n{/VALUE}\n{VALUE}\n{CODE=2}\n{A=0}\n{/VALUE}\n"
            "{/TABLE}\n";
        QString error;
        // Three starts in a row: each must leave exactly the preset rows and no preset records
        // still waiting.
        for (int start = 1; start <= 3; ++start) {
            QVERIFY2(Start(schema, error), qPrintable(error));
            QCOMPARE(All("Config")->Count(), 2);
            QCOMPARE(All("Plain")->Count(), 2);
            // Once the start is over, the table's preset list is either absent or empty.
            QVERIFY(!TestProbe::PresetRecords(*m_root->Tables()->Item(QStringLiteral("Config")))
                    || TestProbe::PresetRecords(*m_root->Tables()->Item(QStringLiteral("Config")))->Count() == 0);
        }
        const auto config = All("Config");
        QCOMPARE(config->GetByIndex(2)->DBFields()->Item(QStringLiteral("FieldValue"))->Value().toString(),
                 QStringLiteral("Клуб"));
        // A row changed by the operator is not offered again under its unique key.
        const auto port = config->GetByIndex(1);
        port->DBFields()->Item(QStringLiteral("FieldValue"))->SetValue(QStringLiteral("3000"));
        QVERIFY(port->Update(error));
        // This start must not write Port's preset row again, though its value no longer matches
        // the schema.
        QVERIFY2(Start(schema, error), qPrintable(error));
        QCOMPARE(All("Config")->Count(), 2);
    }

    // A table whose name an index holds can be neither read nor created: the creation's reason, then
    // the read's.
    void tableThatCannotBeCreated()
    {
        QString error;
        QVERIFY2(Start("{TABLE}\n{NAME=Other}\n{FIELD}\n{NAME=A}\n{/FIELD}\n{/TABLE}\n", error), qPrintable(error));
        QString description;
        // An index named Taken holds the name that the next schema wants for a table.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("CREATE INDEX Taken ON Other (A)"), description),
                 qPrintable(description));
        // The start fails, and error carries the creation's message with the read's reason after a
        // CR LF.
        QVERIFY(!Start("{TABLE}\n{NAME=Taken}\n{FIELD}\n{NAME=A}\n{/FIELD}\n{/TABLE}\n", error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка создания таблицы 'Taken': ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("\r\n(чтение таблицы: ")), qPrintable(error));
    }

    // An index that the engine refuses only slows reads down: the start goes on and logs why.
    void refusedIndexIsLogged()
    {
        if (TestDatabase::IsOdbc()) {
            QSKIP("PostgreSQL skips an index whose name another relation has");
        }
        const QByteArray schema = "{TABLE}\n{NAME=Notes}\n{FIELD}\n{NAME=Parent}\n{CLASS=FOREIGNKEY}\n"
                                  "{TABLEFORLOOKUP=Notes}\n{FIELDFORLOOKUP=Code}\n{/FIELD}\n{/TABLE}\n";
        QString error;
        QVERIFY2(Start(schema, error), qPrintable(error));
        QString description;
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("DROP INDEX \"IX_Notes_Parent\""), description),
                 qPrintable(description));
        // A table under the index's own name makes the next CREATE INDEX for it fail.
        QVERIFY2(
            Connection::Current()->Execute(QStringLiteral("CREATE TABLE \"IX_Notes_Parent\" (A INTEGER)"), description),
            qPrintable(description));
        // QTest fails the test unless a warning with exactly this text arrives, the engine's
        // reason included.
        QTest::ignoreMessage(QtWarningMsg,
                             "Rollstrake Индекс по полю 'Parent' таблицы 'Notes' не создан: there is already a table "
                             "named IX_Notes_Parent");
        // Despite the refused index, the start reports success.
        QVERIFY2(Start(schema, error), qPrintable(error));
    }

    void failingPresetRowFailsStart()
    {
        const QByteArray schema = "{TABLE}\n{NAME=Notes}\n{FIELD}\n{NAME=Text}\n{TYPE=VARCHAR}\n{UNIQUE}\n{/FIELD}\n"
                                  "{VALUE}\n{CODE=1}\n{Text=a}\n{/VALUE}\n{/TABLE}\n";
        QString error;
        QVERIFY2(Start(schema, error), qPrintable(error));
        QString description;
        // The table is dropped and made again by hand in a layout of its own, and on the next
        // start writing its preset row fails.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("DROP TABLE Notes"), description),
                 qPrintable(description));
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("CREATE TABLE Notes (Code INTEGER, Text VARCHAR(10))"),
                                                description),
                 qPrintable(description));
        QVERIFY(!Start(schema, error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка добавления записи в таблицу 'Notes': ")), qPrintable(error));
        // A failed start leaves no started root behind.
        QVERIFY(!Root::StartedRoot());
    }

    void systemSchemaStartsClean()
    {
        // QUILLMARSH_SCHEMA_FILE is a macro naming the path of the schema that ships with the
        // program.
        QFile shipped(QStringLiteral(QUILLMARSH_SCHEMA_FILE));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray schema = shipped.readAll();
        QString error;
        QVERIFY2(Start(schema, error), qPrintable(error));
        const auto &tables = *m_root->Tables();
        QCOMPARE(tables.Count(), 15);
        for (const char *name : {"Config",
                                 "Computers",
                                 "Seances",
                                 "SeancePays",
                                 "Rates",
                                 "NightReserves",
                                 "Cards",
                                 "CardPays",
                                 "Desktops",
                                 "Shortcuts",
                                 "AutorunList",
                                 "ServiceTypes",
                                 "Services",
                                 "History",
                                 "Traffic"}) {
            QVERIFY2(tables.Item(QString::fromLatin1(name)), name);
            // All is called twice so that the null check comes before Count.
            QVERIFY2(All(name) && All(name)->Count() == 0, name);
        }
        QCOMPARE(tables.Item(QStringLiteral("Seances"))->Caption(), QStringLiteral("Сеансы"));
        QCOMPARE(tables.Item(QStringLiteral("Computers"))->Fields()->Item(QStringLiteral("IP"))->Caption(),
                 QStringLiteral("IP-адрес"));
        QVERIFY(tables.Item(QStringLiteral("Config"))->Fields()->Item(QStringLiteral("FieldValue"))->Length() >= 240);

        // Every stored field has its column; a second start changes nothing.
        for (const auto &table : tables) {
            for (const auto &field : *table->Fields()) {
                // A field has a column exactly when TestProbe reports it as stored, checked for
                // every field of every table.
                QCOMPARE(ColumnExists(table->mName(), field->mName()), TestProbe::IsStored(*field));
            }
        }
        // Every foreign-key column is indexed, the seances' computer among them.
        QStringList indexed;
        for (const auto &table : tables) {
            for (const auto &field : *table->Fields()) {
                // Expected names are built as IX_<table>_<field>, the naming the other tests show
                // for foreign-key indexes.
                if (field->mClass()->Code() == fcForeignKey) {
                    indexed << QStringLiteral("IX_") + table->mName() + QLatin1Char('_') + field->mName();
                }
            }
        }
        indexed.sort();
        QVERIFY(indexed.contains(QStringLiteral("IX_Seances_Computer")));
        QCOMPARE(Indexes(), indexed);
        QVERIFY2(Start(schema, error), qPrintable(error));
        // The shipped schema writes no rows into Config, even on a second start.
        QCOMPARE(All("Config")->Count(), 0);

        // A computer with a seance, and the cascade that removes both.
        const auto tablesAgain = m_root->Tables();
        auto computer = tablesAgain->Item(QStringLiteral("Computers"))->GetNewRecord();
        computer->DBFields()->Item(QStringLiteral("Num"))->SetValue(1);
        computer->DBFields()->Item(QStringLiteral("IP"))->SetValue(QStringLiteral("127.0.0.2"));
        QVERIFY2(computer->Update(error), qPrintable(error));
        auto duplicate = tablesAgain->Item(QStringLiteral("Computers"))->GetNewRecord();
        duplicate->DBFields()->Item(QStringLiteral("Num"))->SetValue(2);
        duplicate->DBFields()->Item(QStringLiteral("IP"))->SetValue(QStringLiteral("127.0.0.2"));
        // Num differs but IP repeats; the message names the field and the table by their captions.
        QVERIFY(!duplicate->Update(error));
        QCOMPARE(error,
                 QStringLiteral("Запись с таким значением поля 'IP-адрес' уже присутствует в объекте 'Компьютеры'!"));
    }

    void ensureIndexOnNewTable()
    {
        QString error;
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        const auto seances = m_root->Tables()->Item(QStringLiteral("Seances"));
        // Field names as the schema spells them, whatever the caller's case.
        QVERIFY2(seances->EnsureIndex({QStringLiteral("desktop"), QStringLiteral("BeginDate")}, error),
                 qPrintable(error));
        // The name follows the schema's spelling Desktop though the caller wrote desktop;
        // IndexColumns lower-cases, so only the column order is checked.
        QVERIFY(Indexes().contains(QStringLiteral("IX_Seances_Desktop_BeginDate")));
        QCOMPARE(IndexColumns(QStringLiteral("IX_Seances_Desktop_BeginDate")), QStringLiteral("(desktop, begindate)"));
        const QStringList stamp = CatalogStamp();
        // The same fields in another letter case: EnsureIndex finds the index already there and
        // changes nothing.
        QVERIFY2(seances->EnsureIndex({QStringLiteral("Desktop"), QStringLiteral("BeginDate")}, error),
                 qPrintable(error));
        QCOMPARE(CatalogStamp(), stamp);
    }

    void ensureIndexOnExistingTable()
    {
        QString error;
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        QString description;
        // A row written directly, so that the table holds data before any index on Day and Desktop
        // is asked for.
        QVERIFY2(Connection::Current()->Execute(
                     QStringLiteral("INSERT INTO Seances (Desktop, Day, Note) VALUES (3, '2003-03-05', 'kept')"),
                     description),
                 qPrintable(description));
        // A later run: the table and its row are there before the index.
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        auto seances = m_root->Tables()->Item(QStringLiteral("Seances"));
        // The fields in Day, Desktop order give an index named and ordered that way, distinct from
        // one on Desktop, BeginDate.
        QVERIFY2(seances->EnsureIndex({QStringLiteral("Day"), QStringLiteral("Desktop")}, error), qPrintable(error));
        QCOMPARE(IndexColumns(QStringLiteral("IX_Seances_Day_Desktop")), QStringLiteral("(day, desktop)"));
        // The existing row survives the index being added.
        QCOMPARE(All("Seances")->Count(), 1);
        const QStringList stamp = CatalogStamp();
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        seances = m_root->Tables()->Item(QStringLiteral("Seances"));
        // After a restart the index is still present, and the call leaves the catalog as it was.
        QVERIFY2(seances->EnsureIndex({QStringLiteral("Day"), QStringLiteral("Desktop")}, error), qPrintable(error));
        QCOMPARE(CatalogStamp(), stamp);
    }

    void ensureIndexRefusesUnknownField_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringLiteral("Seances") << QStringList{QStringLiteral("Computer")}
                                 << QStringLiteral(
                                        "Поле 'Computer' в таблице 'Seances' не найдено (Table.EnsureIndex)!");
        // Fields are all checked before any index is made: Desktop is known, EndDate is not a
        // field of Seances in this schema, and no index appears.
        QTest::newRow("known then unknown")
            << QStringLiteral("Seances") << QStringList{QStringLiteral("Desktop"), QStringLiteral("EndDate")}
            << QStringLiteral("Поле 'EndDate' в таблице 'Seances' не найдено (Table.EnsureIndex)!");
        // SeanceList is a field of Desktops that has no column, and it is reported as not found.
        QTest::newRow("lookup field has no column")
            << QStringLiteral("Desktops") << QStringList{QStringLiteral("SeanceList")}
            << QStringLiteral("Поле 'SeanceList' в таблице 'Desktops' не найдено (Table.EnsureIndex)!");
        // An empty field list gets its own message.
        QTest::newRow("no fields") << QStringLiteral("Seances") << QStringList()
                                   << QStringLiteral("Не заданы поля индекса таблицы 'Seances'!");
    }

    void ensureIndexRefusesUnknownField()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QString error;
        QVERIFY2(Start(TestSchema(), error), qPrintable(error));
        const QStringList before = Indexes();
        QVERIFY(!m_root->Tables()->Item(table)->EnsureIndex(fields, error));
        QCOMPARE(error, message);
        // The index list is the same after each refusal, so no partial index is left.
        QCOMPARE(Indexes(), before);
    }

    void repeatedLookupsUseTheirIndexes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("index");
        // A computer's seance at a moment, and its reserve of a night, as the computers view reads them.
        QTest::newRow("seance at a moment")
            << QStringLiteral("Seances") << QStringList{QStringLiteral("Computer"), QStringLiteral("EndDate")}
            << QStringLiteral("IX_Seances_Computer_EndDate");
        // A night's reserve is read by computer and night date, both matched for equality.
        QTest::newRow("reserve of a night")
            << QStringLiteral("NightReserves") << QStringList{QStringLiteral("Computer"), QStringLiteral("NightDate")}
            << QStringLiteral("IX_NightReserves_Computer_NightDate");
    }

    void repeatedLookupsUseTheirIndexes()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, index);
        QFile shipped(QStringLiteral(QUILLMARSH_SCHEMA_FILE));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(Start(shipped.readAll(), error), qPrintable(error));
        const auto target = m_root->Tables()->Item(table);
        // The index is ensured on the full shipped schema, then the read that the filter builds
        // must use it.
        QVERIFY2(target->EnsureIndex(fields, error), qPrintable(error));
        const QDateTime moment = DateValue::Make(2026, 12, 9, 7, 0);
        const auto filter = target->GetNewFilter();
        // Computer 5 and the dates need no matching rows; only the plan is examined.
        filter->Item(QStringLiteral("Computer"))->SetValue(5);
        if (table == QStringLiteral("Seances")) {
            const auto begin = filter->Item(QStringLiteral("BeginDate"));
            // BeginDate ≤ moment ≤ EndDate selects the seance running at that moment.
            begin->SetCondition(cLessOrEqual);
            begin->SetValue(moment);
            const auto end = filter->Item(QStringLiteral("EndDate"));
            end->SetCondition(cMoreOrEqual);
            end->SetValue(moment);
        } else {
            filter->Item(QStringLiteral("NightDate"))->SetValue(DateValue::Make(2026, 12, 8));
        }
        // TestProbe gives the SELECT that the table would run for this filter, and its plan must
        // name the index.
        const QString plan = Plan(TestProbe::OpenRecordset(*target, filter));
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }
};

QTEST_GUILESS_MAIN(TestEntityStructure)
#include "tst_entitystructure.moc"
