// Records, field values, record sets, filters and table operations on the engine of this run.
#include "clock.h"
#include "connection.h"
#include "currency.h"
#include "datevalue.h"
#include "entitylib.h"
#include "secondwriter.h"
#include "testdatabase.h"
#include "testprobe.h"
#include "testschema.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace Rollstrake;

// Tests of records, fields, sets, filters and table operations against a TestDatabase that init
// builds anew for each test from TestSchema. The helpers create rows through the same record API
// that the tests check. A failing helper returns null or -1, so the caller's check stops there.
class TestEntityRecords : public QObject
{
    Q_OBJECT

private:
    // Owns the test database; cleanup drops it only after the root and the library have shut down.
    std::unique_ptr<TestDatabase> m_database;
    std::shared_ptr<Root> m_root;

    // Looks a table up by its schema name in the root's collection; the root must have been
    // started by init.
    std::shared_ptr<Table> T(const char *name)
    {
        return m_root->Tables()->Item(QString::fromLatin1(name));
    }

    // Reads through the field's Value, which can throw EntityError, as it does for a lookup on an
    // unsaved record.
    static QVariant V(const std::shared_ptr<DBRecord> &record, const char *field)
    {
        return record->DBFields()->Item(QString::fromLatin1(field))->Value();
    }

    static void Set(const std::shared_ptr<DBRecord> &record, const char *field, const QVariant &value)
    {
        record->DBFields()->Item(QString::fromLatin1(field))->SetValue(value);
    }

    // Creates and saves one desktop; a parent of 0 means none, as the "Top" desktop shows. On a
    // failed Update it logs the error and returns null, so the caller's QVERIFY fails.
    std::shared_ptr<DBRecord> Desktop(const QString &name, qint32 parent = 0, const QString &password = QString())
    {
        auto record = T("Desktops")->GetNewRecord();
        Set(record, "Name", name);
        Set(record, "Parent", parent);
        Set(record, "Password", password);
        QString error;
        if (!record->Update(error)) {
            qWarning() << error;
            return nullptr;
        }
        return record;
    }

    // Creates and saves one seance the same way. The price may be a number, a text or a Currency
    // in a QVariant.
    std::shared_ptr<DBRecord> Seance(qint32 desktop, const QVariant &price, const QString &note = QString())
    {
        auto record = T("Seances")->GetNewRecord();
        Set(record, "Desktop", desktop);
        Set(record, "Price", price);
        Set(record, "Note", note);
        QString error;
        if (!record->Update(error)) {
            qWarning() << error;
            return nullptr;
        }
        return record;
    }

    // -1 marks a failed read, so a test comparing counts fails instead of taking the failure for
    // an empty table.
    qint32 CountRows(const char *table)
    {
        QString error;
        const auto records = T(table)->GetDBRecords(nullptr, error);
        if (!records) {
            qWarning() << error;
            return -1;
        }
        return records->Count();
    }

    // The forward-only read gives the set's records, in its order, with the same values.
    void ReadsLikeTheSet(const std::shared_ptr<DBFilterFields> &filter, const DBRecords &set)
    {
        // The reader numbers fields from 1, as the record does. A field that the table does not
        // store, such as a lookup, must read as an invalid QVariant.
        RecordReader reader(T("Seances"), filter);
        QString error;
        QVERIFY2(reader.Open(error), qPrintable(error));
        for (const auto &record : set) {
            QVERIFY2(reader.Next(error), qPrintable(error));
            QCOMPARE(reader.Code(), record->Code());
            for (qint32 position = 1; position <= record->DBFields()->Count(); ++position) {
                const auto field = record->DBFields()->Item(position);
                QCOMPARE(reader.Value(position),
                         TestProbe::IsStored(*field->Field()) ? TestProbe::StoredValue(*field) : QVariant());
            }
        }
        // The end of the rows is a false Next with an empty error; an error text would mean the
        // read failed.
        QVERIFY(!reader.Next(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:

    void init()
    {
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->IsReady(), qPrintable(m_database->Error()));
        // The schema is written to a file in the database's folder and read by Start, so every
        // test starts from the same empty tables.
        const QString path = m_database->FolderPath() + QStringLiteral("/test.dbs");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestSchema());
        file.close();
        m_root = Root::Create();
        QString error;
        QVERIFY2(m_root->Start(m_database->DataSource(), path, error, m_database->UserName(), m_database->Password()),
                 qPrintable(error));
    }

    // The root goes before Shutdown and the database after it, so nothing of the library outlives
    // the connection. The delete handler is cleared because it captures a test's local variables
    // by reference.
    void cleanup()
    {
        m_root.reset();
        Root::Shutdown();
        Root::SetDeleteErrorHandler(nullptr);
        m_database.reset();
        Clock::SetNow(QDateTime());
    }

    void valuesRoundTrip()
    {
        const auto desktop = Desktop(QStringLiteral("Главный"));
        QVERIFY(desktop);
        auto record = T("Seances")->GetNewRecord();
        // A new record has code 0 and the schema's defaults, 5 minutes and the zero date, until
        // Update gives it a code above 0.
        QCOMPARE(record->Code(), 0);
        QCOMPARE(V(record, "Minutes").toDouble(), 5.0);
        QCOMPARE(V(record, "BeginDate").toDateTime(), DateValue::Zero());
        // The note holds a quote, backslashes, Cyrillic letters, the LIKE wildcards % and _ and a
        // trailing blank, all of which must come back from the insert.
        const QString note = QStringLiteral("It's a \\path\\ «Ёжик» %_ ");
        Set(record, "Desktop", desktop->Code());
        // Text is read as money: "1234.5678" is stored as 12345678 units of one ten-thousandth.
        Set(record, "Price", QStringLiteral("1234.5678"));
        Set(record, "Minutes", 90);
        Set(record, "BeginDate", DateValue::Make(2003, 3, 5, 14, 20, 7));
        // Day keeps only the date; the 14:20:07 is dropped on store.
        Set(record, "Day", DateValue::Make(2003, 3, 5, 14, 20, 7));
        Set(record, "Note", note);
        QString error;
        QVERIFY2(record->Update(error), qPrintable(error));
        QVERIFY(record->Code() > 0);
        const auto loaded = T("Seances")->GetDBRecordByCode(record->Code(), error);
        QVERIFY(loaded);
        QCOMPARE(V(loaded, "Price").value<Currency>(), Currency::FromUnits(12345678));
        QCOMPARE(V(loaded, "Minutes").toDouble(), 90.0);
        QCOMPARE(V(loaded, "BeginDate").toDateTime(), DateValue::Make(2003, 3, 5, 14, 20, 7));
        QCOMPARE(V(loaded, "Day").toDateTime(), DateValue::Make(2003, 3, 5));
        // An insert keeps trailing blanks; an update writes the trimmed literal.
        QCOMPARE(V(loaded, "Note").toString(), note);
        QVERIFY2(loaded->Update(error), qPrintable(error));
        QVERIFY(loaded->Reload(error));
        QCOMPARE(V(loaded, "Note").toString(), note.trimmed());
        QCOMPARE(V(loaded, "Price").value<Currency>(), Currency::FromUnits(12345678));
        QCOMPARE(V(loaded, "Day").toDateTime(), DateValue::Make(2003, 3, 5));
    }

    // Wall-clock times that a daylight-saving change skips or repeats read back as they were
    // written, in a zone that has them.
    void daylightSavingTimesRoundTrip()
    {
        const QByteArray zone = qgetenv("TZ");
        // The guard puts TZ back, or unsets it if it was unset, when the test ends, even after a
        // failed check.
        const auto restore = qScopeGuard([&zone] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
        qputenv("TZ", "Europe/Berlin");
        const auto desktop = Desktop(QStringLiteral("D"));
        for (const QDateTime &time :
             {DateValue::Make(2026, 3, 29, 2, 30, 0), DateValue::Make(2026, 10, 25, 2, 30, 0)}) {
            const auto record = Seance(desktop->Code(), 1);
            Set(record, "BeginDate", time);
            QString error;
            // Each time is compared after Reload, so it has been through the database, not just
            // through the record in memory.
            QVERIFY2(record->Update(error) && record->Reload(error), qPrintable(error));
            QCOMPARE(V(record, "BeginDate").toDateTime(), time);
        }
    }

    // A seance saved without dates reads both date fields back as the zero date, and Day counts as
    // empty. The zero date is still a value that a lookup by field finds.
    void zeroDateStored()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto seance = Seance(desktop->Code(), 1);
        QString error;
        const auto loaded = T("Seances")->GetDBRecordByCode(seance->Code(), error);
        QCOMPARE(V(loaded, "BeginDate").toDateTime(), DateValue::Zero());
        QCOMPARE(V(loaded, "Day").toDateTime(), DateValue::Zero());
        QVERIFY(loaded->DBFields()->Item(QStringLiteral("Day"))->IsEmpty());
        const auto found = T("Seances")->GetRecordsByFieldValue(QStringLiteral("BeginDate"), DateValue::Zero(), error);
        QVERIFY2(found, qPrintable(error));
        QCOMPARE(found->Count(), 1);
    }

    void requiredField()
    {
        auto record = T("Desktops")->GetNewRecord();
        Set(record, "Password", QStringLiteral("kept"));
        QString error;
        // A failed insert leaves the code at 0 and keeps the values that were set.
        QVERIFY(!record->Update(error));
        QCOMPARE(error, QStringLiteral("Поле 'Наименование' в объекте 'Рабочие столы' должно быть заполнено!"));
        QCOMPARE(record->Code(), 0);
        QCOMPARE(V(record, "Password").toString(), QStringLiteral("kept"));

        const auto saved = Desktop(QStringLiteral("Old"));
        Set(saved, "Name", QString());
        // A failed update of a saved record brings back its stored name, "Old", instead of keeping
        // the cleared one.
        QVERIFY(!saved->Update(error));
        QCOMPARE(error, QStringLiteral("Поле 'Наименование' в объекте 'Рабочие столы' должно быть заполнено!"));
        QCOMPARE(V(saved, "Name").toString(), QStringLiteral("Old"));
    }

    void uniqueField()
    {
        const auto first = Desktop(QStringLiteral("A"), 0, QStringLiteral("abcdef"));
        QVERIFY(first);
        auto second = T("Desktops")->GetNewRecord();
        Set(second, "Name", QStringLiteral("B"));
        // Compared without regard to letter case, as digests are.
        Set(second, "Password", QStringLiteral("ABCDEF"));
        QString error;
        QVERIFY(!second->Update(error));
        QCOMPARE(error,
                 QStringLiteral("Запись с таким значением поля 'Пароль' уже присутствует в объекте 'Рабочие столы'!"));
        // The saved record passes against itself; empty values are never tested.
        QVERIFY2(first->Update(error), qPrintable(error));
        QVERIFY(Desktop(QStringLiteral("C")));
        QVERIFY(Desktop(QStringLiteral("D")));
    }

    // The unique check covers A and B together. (1, x) and (1, y) differ, but (1, X) equals (1, x)
    // without regard to case, and the error names both fields.
    void combinedUnique()
    {
        const auto pairs = T("Pairs");
        QString error;
        const auto add = [&](int a, const QString &b) {
            auto record = pairs->GetNewRecord();
            Set(record, "A", a);
            Set(record, "B", b);
            return record->Update(error);
        };
        QVERIFY2(add(1, QStringLiteral("x")), qPrintable(error));
        QVERIFY2(add(1, QStringLiteral("y")), qPrintable(error));
        QVERIFY(!add(1, QStringLiteral("X")));
        QCOMPARE(
            error,
            QStringLiteral("Запись с такими значениями полей 'Первое, Второе' уже присутствует в объекте 'Пары'!"));
        // Both unique fields empty: nothing to compare, the record goes in.
        QVERIFY2(add(0, QString()), qPrintable(error));
        QVERIFY2(add(0, QString()), qPrintable(error));
    }

    void foreignKeys()
    {
        const auto parent = Desktop(QStringLiteral("Parent"));
        QVERIFY(Desktop(QStringLiteral("Top"), 0));
        const auto child = Desktop(QStringLiteral("Child"), parent->Code());
        QVERIFY(child);
        QString error = QStringLiteral("untouched");
        // GetStringValue of a foreign key gives the name of the record it refers to.
        QCOMPARE(child->DBFields()->Item(QStringLiteral("Parent"))->GetStringValue(error), QStringLiteral("Parent"));
        // The lookup by name finds "Top" from "top", so it ignores case. Then a parent of 0 yields
        // no record, sets no error and reads as empty text.
        const auto top = T("Desktops")->GetRecordByFieldValue(QStringLiteral("Name"), QStringLiteral("top"), error);
        QVERIFY(top);
        QVERIFY(!top->DBFields()->Item(QStringLiteral("Parent"))->GetForeignKeyDBRecord(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(top->DBFields()->Item(QStringLiteral("Parent"))->GetStringValue(error), QString());

        auto orphan = T("Desktops")->GetNewRecord();
        Set(orphan, "Name", QStringLiteral("Orphan"));
        Set(orphan, "Parent", 99999);
        // A code with no record behind it is refused on save, and codes 0 and -1 find nothing.
        QVERIFY(!orphan->Update(error));
        QCOMPARE(error,
                 QStringLiteral("Выбранное значение поля 'Родитель' в объекте 'Рабочие столы' не соответствует "
                                "ни одной записи в объекте 'Рабочие столы'!"));
        QVERIFY(!T("Desktops")->GetDBRecordByCode(0, error));
        QVERIFY(!T("Desktops")->GetDBRecordByCode(-1, error));

        auto seance = T("Seances")->GetNewRecord();
        // An unsaved seance with no desktop fails first on the required field. Asking for its
        // foreign record reports no matching record, and a field that is not a foreign key says
        // so.
        QVERIFY(!seance->Update(error));
        QCOMPARE(error, QStringLiteral("Поле 'Рабочий стол' в объекте 'Сеансы' должно быть заполнено!"));
        QVERIFY(!seance->DBFields()->Item(QStringLiteral("Desktop"))->GetForeignKeyDBRecord(error));
        QCOMPARE(error,
                 QStringLiteral("Выбранное значение поля 'Рабочий стол' в объекте 'Сеансы' не соответствует "
                                "ни одной записи в объекте 'Рабочие столы'!"));
        QVERIFY(!seance->DBFields()->Item(QStringLiteral("Price"))->GetForeignKeyDBRecord(error));
        QCOMPARE(error, QStringLiteral("Поле 'Seances.Price' не является внешним ключём!"));
    }

    // The table shown as 'Архив' refuses both saving and removing, with the same message.
    void readOnlyTable()
    {
        auto record = T("Locked")->GetNewRecord();
        QString error;
        QVERIFY(!record->Update(error));
        QCOMPARE(error, QStringLiteral("Таблица 'Архив' недоступна для редактирования!"));
        QVERIFY(!T("Locked")->Remove(1, false, error));
        QCOMPARE(error, QStringLiteral("Таблица 'Архив' недоступна для редактирования!"));
    }

    void lookupValues()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        for (int price : {100, 250, 50}) {
            QVERIFY(Seance(desktop->Code(), price));
        }
        // SeanceList and SeanceSum are computed from the desktop's seances at each read. Three
        // seances priced 100, 250 and 50 give 3 and 400, and a fourth one makes 4 without
        // reloading the desktop. Children, with no child desktops, is 0 but not empty.
        QCOMPARE(V(desktop, "SeanceList").toInt(), 3);
        QCOMPARE(V(desktop, "SeanceSum").value<Currency>(), Currency(400));
        QVERIFY(Seance(desktop->Code(), 1));
        QCOMPARE(V(desktop, "SeanceList").toInt(), 4);
        QVERIFY(!desktop->DBFields()->Item(QStringLiteral("Children"))->IsEmpty());
        QCOMPARE(V(desktop, "Children").toInt(), 0);
        QString error;
        QCOMPARE(desktop->DBFields()->Item(QStringLiteral("SeanceList"))->GetStringValue(error), QStringLiteral("4"));

        auto fresh = T("Desktops")->GetNewRecord();
        // An unsaved record has no code to look up by, so LookupTable fails. Reading the value
        // throws an EntityError with number 1, source DBFields.Value and the same text.
        QVERIFY(!fresh->DBFields()->Item(QStringLiteral("SeanceList"))->LookupTable(error));
        QCOMPARE(error,
                 QStringLiteral("Предпринята попытка запроса записей из связанной таблцы по полю "
                                "'Desktops.SeanceList' когда запись ещё не сохранена!"));
        try {
            V(fresh, "SeanceList");
            QFAIL("no error raised");
        } catch (const EntityError &raised) {
            QCOMPARE(raised.Number(), 1);
            QCOMPARE(raised.Source(), QStringLiteral("DBFields.Value"));
            QCOMPARE(raised.Description(), error);
        }
        QVERIFY_THROWS_EXCEPTION(EntityError, V(fresh, "SeanceSum"));
        // Name is a plain field, so asking it for a linked table fails.
        QVERIFY(!desktop->DBFields()->Item(QStringLiteral("Name"))->LookupTable(error));
        QCOMPARE(error,
                 QStringLiteral("Предпринята попытка запроса у поля 'Desktops.Name', класс которого не "
                                "допускает внешней связи, связанной таблицы!"));
    }

    // A sum is one aggregate query and equals what adding the records up gives: money to the
    // ten-thousandth, whole numbers, nothing selected as 0.
    void sums_data()
    {
        // Three seances of 12345 units noted a, b and c and one of 1000 noted d give a money sum
        // of 3 × 12345 + 1000 = 38035 units. Note "b" selects 12345, and the minutes are 4 records
        // × 5 by default. A note that matches nothing sums to a zero Currency, not to an invalid
        // value.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QVariant>("sum");
        QTest::newRow("money") << "Price" << QString() << QVariant::fromValue(Currency::FromUnits(3 * 12345 + 1000));
        QTest::newRow("money of one note") << "Price"
                                           << "b" << QVariant::fromValue(Currency::FromUnits(12345));
        QTest::newRow("whole numbers") << "Minutes" << QString() << QVariant(4 * 5.0);
        QTest::newRow("nothing selected") << "Price"
                                          << "none" << QVariant::fromValue(Currency());
    }

    void sums()
    {
        QFETCH(QString, field);
        QFETCH(QString, note);
        QFETCH(QVariant, sum);
        const auto desktop = Desktop(QStringLiteral("D"));
        for (const QString &text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            QVERIFY(Seance(desktop->Code(), QVariant::fromValue(Currency::FromUnits(12345)), text));
        }
        QVERIFY(Seance(desktop->Code(), QVariant::fromValue(Currency::FromUnits(1000)), QStringLiteral("d")));
        auto filter = T("Seances")->GetNewFilter();
        if (!note.isEmpty()) {
            filter->Item(QStringLiteral("Note"))->SetValue(note);
        }
        QString error;
        const QVariant total = T("Seances")->GetSum(field, filter, error);
        QVERIFY2(total.isValid(), qPrintable(error));
        QCOMPARE(total, sum);
        // Only the unfiltered money sum is compared with SeanceSum, which covers every seance of
        // the desktop.
        if (note.isEmpty() && field == QLatin1String("Price")) {
            QCOMPARE(V(desktop, "SeanceSum"), sum);
        }
    }

    void sumOfAnUnknownField()
    {
        QString error;
        // An unknown field gives an invalid QVariant, and the error names both the field and the
        // table.
        QVERIFY(!T("Seances")->GetSum(QStringLiteral("Nothing"), nullptr, error).isValid());
        QCOMPARE(error,
                 QStringLiteral("Предпринята попытка доступа к несуществующему полю 'Nothing' таблицы 'Seances'"));
    }

    // A price that reads as no number (a decimal comma) is taken as 0 and logged once for the field.
    void unreadableNumberLogged()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        QVERIFY(Seance(desktop->Code(), 1));
        QVERIFY(Seance(desktop->Code(), 2));
        // On ODBC the column is first retyped to VARCHAR so it can hold the text. The statements
        // are split at ';' and run one by one.
        const QString statements = TestDatabase::IsOdbc()
                                       ? QStringLiteral("ALTER TABLE \"seances\" ALTER COLUMN \"price\" TYPE VARCHAR;"
                                                        "UPDATE \"seances\" SET \"price\"='12,5'")
                                       : QStringLiteral("UPDATE [Seances] SET [Price]='12,5'");
        for (const QString &statement : statements.split(QLatin1Char(';'))) {
            QString description;
            QVERIFY2(Connection::Current()->Execute(statement, description), qPrintable(description));
        }
        // ignoreMessage takes the one expected warning, and failOnWarning fails the test on any
        // other. So the two reads of two rows, four unreadable values, must log it only once.
        QTest::ignoreMessage(QtWarningMsg,
                             "Rollstrake Значение поля 'Price' таблицы 'Seances' не читается как число: '12,5'; "
                             "взят 0");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("не читается как число")));
        for (int read = 0; read < 2; ++read) {
            QString error;
            const auto set = T("Seances")->GetDBRecords(nullptr, error);
            QVERIFY2(set, qPrintable(error));
            QCOMPARE(set->Count(), 2);
            for (const auto &record : *set) {
                QCOMPARE(V(record, "Price").value<Currency>(), Currency());
            }
        }
    }

    // The typed reads of a row give what Value gives in that type, whatever form the column's value
    // arrives in: a whole number, an exact decimal, a text that only the general rules read or that
    // reads as no number (logged once), a date in another form or in a daylight-saving gap, NULL,
    // a text longer than the field. A literal marked as text is stored in a text column on an engine
    // with typed columns.
    void typedReadsMatchValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("logged");
        // Money is held in units of one ten-thousandth: 1048576 becomes 10485760000, and
        // -1234.5678 becomes -12345678.
        const auto money = [](qint64 units) {
            return QVariant::fromValue(Currency::FromUnits(units));
        };
        // logged defaults to false; a row that sets it expects one warning about an unreadable
        // number.
        const auto row = [](const char *name,
                            const char *field,
                            const QString &literal,
                            bool asText,
                            const QVariant &expected,
                            bool logged = false) {
            QTest::newRow(name) << QString::fromLatin1(field) << literal << asText << expected << logged;
        };
        row("money whole", "Price", QStringLiteral("1048576"), false, money(10485760000));
        row("money decimal", "Price", QStringLiteral("-1234.5678"), false, money(-12345678));
        // Scaled through a double, as ever: beyond what a double holds exactly.
        row("money of fifteen digits",
            "Price",
            QStringLiteral("123456789012345"),
            false,
            QVariant::fromValue(Currency::FromDouble(123456789012345.0)));
        row("money text at the exact edge",
            "Price",
            QStringLiteral("'112589990684.2623'"),
            true,
            money(1125899906842623));
        row("money text past the exact edge",
            "Price",
            QStringLiteral("'112589990684.2624'"),
            true,
            money(1125899906842624));
        // Text is read with blanks, an exponent, leading zeros or a plus sign: '1e3' is 1000, so
        // 10000000 units. '0.00005' reads as 0 units, and '-0.0' as 0.
        row("money text of a fifth decimal", "Price", QStringLiteral("'0.00005'"), true, money(0));
        row("money text of zeros past four decimals", "Price", QStringLiteral("'60.000000'"), true, money(600000));
        row("money text with blanks", "Price", QStringLiteral("' 7 '"), true, money(70000));
        row("money text with exponent", "Price", QStringLiteral("'1e3'"), true, money(10000000));
        row("money text with leading zeros", "Price", QStringLiteral("'007.5'"), true, money(75000));
        row("money text with plus", "Price", QStringLiteral("'+2.5'"), true, money(25000));
        row("money negative zero", "Price", QStringLiteral("'-0.0'"), true, money(0));
        row("money text with comma", "Price", QStringLiteral("'12,5'"), true, money(0), true);
        row("money null", "Price", QStringLiteral("NULL"), false, money(0));
        // Minutes read as a number without rounding, so '2.5' stays 2.5, and text that is no
        // number gives 0 and a warning.
        row("int whole", "Minutes", QStringLiteral("90"), false, 90.0);
        row("int null", "Minutes", QStringLiteral("NULL"), false, 0.0);
        row("int text", "Minutes", QStringLiteral("'42'"), true, 42.0);
        row("int text of a fraction", "Minutes", QStringLiteral("'2.5'"), true, 2.5);
        row("int text of no number", "Minutes", QStringLiteral("'x'"), true, 0.0, true);
        row("date in a gap",
            "BeginDate",
            QStringLiteral("'2026-03-29 02:30:00'"),
            false,
            DateValue::Make(2026, 3, 29, 2, 30, 0));
        row("date in a repeated hour",
            "BeginDate",
            QStringLiteral("'2026-10-25 02:30:00'"),
            false,
            DateValue::Make(2026, 10, 25, 2, 30, 0));
        row("date with T and fraction",
            "BeginDate",
            QStringLiteral("'2026-03-05T14:20:07.123Z'"),
            true,
            DateValue::Make(2026, 3, 5, 14, 20, 7));
        // Dates in other forms are read too: '05.12.2026 14:03' is 5 December, day first. A day
        // that does not exist and full-width digits give the zero date, and a Day keeps only the
        // date of a text that has a time.
        row("date day first",
            "BeginDate",
            QStringLiteral("'05.12.2026 14:03'"),
            true,
            DateValue::Make(2026, 12, 5, 14, 3, 0));
        row("date with blanks",
            "BeginDate",
            QStringLiteral("' 2026-03-05 14:20:07 '"),
            true,
            DateValue::Make(2026, 3, 5, 14, 20, 7));
        row("date of no day", "BeginDate", QStringLiteral("'2026-02-30 10:00:00'"), true, DateValue::Zero());
        row("date of wide digits", "BeginDate", QStringLiteral("'２０２６-03-05 14:20:07'"), true, DateValue::Zero());
        row("date null", "BeginDate", QStringLiteral("NULL"), false, DateValue::Zero());
        row("day", "Day", QStringLiteral("'2026-03-05'"), false, DateValue::Make(2026, 3, 5));
        row("day with a time", "Day", QStringLiteral("'2026-03-05 14:20:07'"), true, DateValue::Make(2026, 3, 5));
        row("text", "Note", QStringLiteral("'Ёжик'"), false, QStringLiteral("Ёжик"));
        // Sixty characters read back as fifty, the length of the field.
        row("text cut",
            "Note",
            QLatin1Char('\'') + QString(60, QLatin1Char('x')) + QLatin1Char('\''),
            false,
            QString(50, QLatin1Char('x')));
        row("text null", "Note", QStringLiteral("NULL"), false, QString());
    }

    void typedReadsMatchValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, literal);
        QFETCH(bool, asText);
        QFETCH(QVariant, expected);
        QFETCH(bool, logged);
        const QByteArray zone = qgetenv("TZ");
        const auto restore = qScopeGuard([&zone] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
        qputenv("TZ", "Europe/Berlin");
        const auto desktop = Desktop(QStringLiteral("D"));
        QVERIFY(Seance(desktop->Code(), 1));
        const bool odbc = TestDatabase::IsOdbc();
        // On ODBC, column names are lowercase in double quotes; otherwise they go in brackets.
        const QString column =
            odbc ? QLatin1Char('"') + field.toLower() + QLatin1Char('"') : QLatin1Char('[') + field + QLatin1Char(']');
        QStringList statements;
        // Only on ODBC is the column retyped to hold text; otherwise the literal goes in as it is.
        if (odbc && asText) {
            statements << QStringLiteral("ALTER TABLE \"seances\" ALTER COLUMN ") + column
                              + QStringLiteral(" TYPE VARCHAR");
        }
        statements << (odbc ? QStringLiteral("UPDATE \"seances\" SET ") : QStringLiteral("UPDATE [Seances] SET "))
                          + column + QLatin1Char('=') + literal;
        for (const QString &statement : statements) {
            QString description;
            QVERIFY2(Connection::Current()->Execute(statement, description), qPrintable(description));
        }
        const QRegularExpression unreadable(QStringLiteral("не читается как число"));
        if (logged) {
            QTest::ignoreMessage(QtWarningMsg, unreadable);
        }
        // When a warning is expected, the pattern is ignored once; any other such warning fails
        // the test.
        QTest::failOnWarning(unreadable);
        RecordReader reader(T("Seances"), nullptr);
        QString error;
        QVERIFY2(reader.Open(error) && reader.Next(error), qPrintable(error));
        const auto fields = T("Seances")->Fields();
        qint32 tested = 0;
        int storedDates = 0;
        // Positions run from 0 to one past the last field, so out-of-range positions are checked
        // too; there each typed read must still agree with Value.
        for (qint32 position = 0; position <= fields->Count() + 1; ++position) {
            if (position >= 1 && position <= fields->Count() && fields->Item(position)->mName() == field) {
                tested = position;
            }
            const QVariant value = reader.Value(position);
            QCOMPARE(reader.NumberAt(position), value.toDouble());
            QCOMPARE(reader.TextAt(position), value.toString());
            QCOMPARE(reader.TextAt(position).isNull(), value.toString().isNull());
            QCOMPARE(reader.DateAt(position), value.toDateTime());
            QCOMPARE(reader.DateAt(position).timeSpec(), value.toDateTime().timeSpec());
            QCOMPARE(reader.MoneyAt(position).Units(), value.value<Currency>().Units());
            DateParts parts;
            // When the reader has a date in its stored form, its parts, read as a UTC moment, must
            // equal what Value gives.
            if (reader.StoredDateAt(position, parts)) {
                QCOMPARE(QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                                   QTime(parts.Hours, parts.Minutes, parts.Seconds),
                                   Qt::UTC),
                         value.toDateTime());
                ++storedDates;
            }
        }
        // The embedded database hands every row's dates in the stored form.
        QVERIFY(storedDates > 0 || Connection::CurrentDialect() != SqlDialect::SQLite);
        QVERIFY(tested > 0);
        // Only the changed field is compared with the row's expected value; the others only need
        // to agree between the typed reads.
        QCOMPARE(reader.Value(tested), expected);
    }

    void recordSets()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto a = Seance(desktop->Code(), 100, QStringLiteral("a"));
        const auto b = Seance(desktop->Code(), 250, QStringLiteral("b"));
        const auto c = Seance(desktop->Code(), 50, QStringLiteral("c"));
        QString error;
        auto set = T("Seances")->GetDBRecords(nullptr, error);
        QVERIFY2(set, qPrintable(error));
        QCOMPARE(set->Count(), 3);
        // GetByIndex counts from 1, so index 0 and one past the count give null; Item looks a
        // record up by code.
        QCOMPARE(set->GetByIndex(1)->Code(), a->Code());
        QVERIFY(!set->GetByIndex(0));
        QVERIFY(!set->GetByIndex(4));
        QCOMPARE(set->Item(b->Code())->Code(), b->Code());
        QVERIFY(!set->Item(99999));
        QCOMPARE(set->Totals()->Count(), 2);
        // Totals covers the two summed fields, and Price is 100 + 250 + 50 = 400.
        QCOMPARE(set->Totals()->Item(QStringLiteral("Price"))->Value().value<Currency>(), Currency(400));
        QCOMPARE(set->Totals()->Item(QStringLiteral("Minutes"))->Value().toDouble(), 20.0);
        QVERIFY(!set->IsExpired());
        // Removing b marks the loaded set expired. Reload clears that, and the price total drops
        // to 150.
        QVERIFY(T("Seances")->Remove(b->Code(), false, error));
        QVERIFY(set->IsExpired());
        QVERIFY(set->Reload(error));
        QVERIFY(!set->IsExpired());
        QCOMPARE(set->Totals()->Item(QStringLiteral("Price"))->Value().value<Currency>(), Currency(150));
        // A change within the same second as the load still counts.
        Clock::SetNow(DateValue::Make(2020, 1, 1, 12, 0, 0));
        QVERIFY(set->Reload(error));
        QVERIFY(c->Update(error));
        QVERIFY(set->IsExpired());
        QCOMPARE(T("Seances")->LastChangeDate(), DateValue::Make(2020, 1, 1, 12, 0, 0));

        auto none = T("Seances")->GetNewFilter();
        none->Item(QStringLiteral("Note"))->SetValue(QStringLiteral("nothing"));
        // A filter that matches nothing still gives a set, empty, whose totals can be read.
        const auto empty = T("Seances")->GetDBRecords(none, error);
        QCOMPARE(empty->Count(), 0);
        QCOMPARE(empty->Totals()->Item(QStringLiteral("Minutes"))->Value().toDouble(), 5.0);
    }

    // Russian alphabetical order (ё beside е), case aside; equal names in the order they were made.
    void sortedOrder_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("ordered");
        QTest::newRow("latin") << "b C a"
                               << "a b C";
        QTest::newRow("desktops") << "ёлка Ёжик апрель Елена елена Яблоко Игры"
                                  << "апрель Ёжик Елена елена ёлка Игры Яблоко";
    }

    void sortedOrder()
    {
        QFETCH(QString, made);
        QFETCH(QString, ordered);
        // Made in the given order, so equal names must come back in that order.
        for (const QString &name : made.split(QLatin1Char(' '))) {
            QVERIFY(Desktop(name));
        }
        QString error;
        const auto set = T("Desktops")->GetDBRecords(nullptr, error);
        QVERIFY2(set, qPrintable(error));
        QStringList names;
        for (const auto &record : *set) {
            names << V(record, "Name").toString();
        }
        QCOMPARE(names.join(QLatin1Char(' ')), ordered);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("value2");
        QTest::addColumn<bool>("includeEmpty");
        QTest::addColumn<QStringList>("notes");
        // The rows run against the five seances that filters adds: alpha at 10 on 5 March 14:20,
        // beta at 20.5 on 31 March 23:00, O'Neil at 30 with a null date, one with no note at 0 on
        // 1899-12-30, and Елена at 40 on 1 April 09:00. Results list the notes in the order the
        // seances were made.
        const QVariant none;
        QTest::newRow("equal ignores case") << "Note" << int(cEqual) << QVariant(QStringLiteral("ALPHA")) << none
                                            << false << QStringList{QStringLiteral("alpha")};
        QTest::newRow("not equal") << "Note" << int(cNotEqual) << QVariant(QStringLiteral("Alpha")) << none << false
                                   << QStringList{QStringLiteral("beta"),
                                                  QStringLiteral("O'Neil"),
                                                  QString(),
                                                  QStringLiteral("Елена")};
        QTest::newRow("equal ignores Cyrillic case") << "Note" << int(cEqual) << QVariant(QStringLiteral("елена"))
                                                     << none << false << QStringList{QStringLiteral("Елена")};
        QTest::newRow("like ignores Cyrillic case") << "Note" << int(cLike) << QVariant(QStringLiteral("ЛЕН")) << none
                                                    << false << QStringList{QStringLiteral("Елена")};
        // Less and more are strict: more than 20.5 leaves beta out, while less or equal and more
        // or equal take it in.
        QTest::newRow("less") << "Price" << int(cLess) << QVariant(20) << none << false
                              << QStringList{QStringLiteral("alpha"), QString()};
        QTest::newRow("more") << "Price" << int(cMore) << QVariant(QStringLiteral("20.5")) << none << false
                              << QStringList{QStringLiteral("O'Neil"), QStringLiteral("Елена")};
        QTest::newRow("less or equal") << "Price" << int(cLessOrEqual) << QVariant(20.5) << none << false
                                       << QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QString()};
        QTest::newRow("more or equal") << "Price" << int(cMoreOrEqual) << QVariant(20.5) << none << false
                                       << QStringList{QStringLiteral("beta"),
                                                      QStringLiteral("O'Neil"),
                                                      QStringLiteral("Елена")};
        // Between includes both ends, so 1 March to 31 March 23:59:59 takes beta at 23:00.
        QTest::newRow("between dates") << "BeginDate" << int(cBetween) << QVariant(DateValue::Make(2003, 3, 1))
                                       << QVariant(DateValue::Make(2003, 3, 31, 23, 59, 59)) << false
                                       << QStringList{QStringLiteral("alpha"), QStringLiteral("beta")};
        QTest::newRow("between days") << "Day" << int(cBetween) << QVariant(DateValue::Make(2003, 3, 5))
                                      << QVariant(DateValue::Make(2003, 3, 5)) << false
                                      << QStringList{QStringLiteral("alpha")};
        // The end is left out: beta at 23:00 is not read up to 23:00, Елена is read from 09:00.
        QTest::newRow("from until moments")
            << "BeginDate" << int(cFromUntil) << QVariant(DateValue::Make(2003, 3, 5, 14, 20))
            << QVariant(DateValue::Make(2003, 3, 31, 23, 0)) << false << QStringList{QStringLiteral("alpha")};
        QTest::newRow("from until the next morning")
            << "BeginDate" << int(cFromUntil) << QVariant(DateValue::Make(2003, 3, 31, 23, 0))
            << QVariant(DateValue::Make(2003, 4, 1, 9, 0, 1)) << false
            << QStringList{QStringLiteral("beta"), QStringLiteral("Елена")};
        // On the Day field whole days count. From 5 March 18:00 still takes alpha's 5 March, and
        // until 31 March 12:00 leaves beta's 31 March out.
        QTest::newRow("from until days") << "Day" << int(cFromUntil) << QVariant(DateValue::Make(2003, 3, 5, 18))
                                         << QVariant(DateValue::Make(2003, 3, 31, 12)) << false
                                         << QStringList{QStringLiteral("alpha")};
        // Left like matches the end of the text, so "HA" finds alpha, and right like matches its
        // start, so "o'" finds O'Neil. Like matches anywhere: Latin "E" finds beta and O'Neil, not
        // the Cyrillic letter of Елена.
        QTest::newRow("left like") << "Note" << int(cLeftLike) << QVariant(QStringLiteral("HA")) << none << false
                                   << QStringList{QStringLiteral("alpha")};
        QTest::newRow("right like") << "Note" << int(cRightLike) << QVariant(QStringLiteral("o'")) << none << false
                                    << QStringList{QStringLiteral("O'Neil")};
        QTest::newRow("like") << "Note" << int(cLike) << QVariant(QStringLiteral("E")) << none << false
                              << QStringList{QStringLiteral("beta"), QStringLiteral("O'Neil")};
        // An empty filter value sets no condition, so price 0 with includeEmpty off returns all
        // five. With includeEmpty on, only empty values match: the 0 price, the empty note, and
        // for dates both the null one and 1899-12-30.
        QTest::newRow("empty skipped") << "Price" << int(cEqual) << QVariant(0) << none << false
                                       << QStringList{QStringLiteral("alpha"),
                                                      QStringLiteral("beta"),
                                                      QStringLiteral("O'Neil"),
                                                      QString(),
                                                      QStringLiteral("Елена")};
        QTest::newRow("empty included") << "Price" << int(cEqual) << QVariant(0) << none << true
                                        << QStringList{QString()};
        QTest::newRow("empty text included")
            << "Note" << int(cEqual) << QVariant(QString()) << none << true << QStringList{QString()};
        QTest::newRow("empty date included") << "BeginDate" << int(cEqual) << QVariant() << none << true
                                             << QStringList{QStringLiteral("O'Neil"), QString()};
    }

    void filters()
    {
        QFETCH(QString, field);
        QFETCH(int, condition);
        QFETCH(QVariant, value);
        QFETCH(QVariant, value2);
        QFETCH(bool, includeEmpty);
        QFETCH(QStringList, notes);
        const auto desktop = Desktop(QStringLiteral("D"));
        // Seance saves the record first; the dates are then set and saved by a second Update.
        const auto add = [&](const QString &note, const QVariant &price, const QDateTime &begin) {
            auto record = Seance(desktop->Code(), price, note);
            Set(record, "BeginDate", begin);
            Set(record, "Day", begin);
            QString error;
            QVERIFY2(record->Update(error), qPrintable(error));
        };
        add(QStringLiteral("alpha"), 10, DateValue::Make(2003, 3, 5, 14, 20));
        add(QStringLiteral("beta"), QStringLiteral("20.5"), DateValue::Make(2003, 3, 31, 23, 0));
        add(QStringLiteral("O'Neil"), 30, QDateTime());
        add(QString(), 0, DateValue::Make(1899, 12, 30));
        add(QStringLiteral("Елена"), 40, DateValue::Make(2003, 4, 1, 9, 0));
        auto filter = T("Seances")->GetNewFilter();
        const auto slot = filter->Item(field);
        slot->SetCondition(static_cast<enCondition>(condition));
        slot->SetValue(value);
        slot->SetValue2(value2);
        slot->SetIncludeEmpty(includeEmpty);
        QString error;
        const auto set = T("Seances")->GetDBRecords(filter, error);
        QVERIFY2(set, qPrintable(error));
        QStringList found;
        for (const auto &record : *set) {
            found << V(record, "Note").toString();
        }
        QCOMPARE(found, notes);
        // The same filter through the forward-only reader must give the same rows and values.
        ReadsLikeTheSet(filter, *set);
    }

    // Other reads, also of the same statement, run while the read is open; a failed read says so.
    void readerBesideOtherReads()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        // Prices 10 to 50, so the filter of price above 15 leaves notes 2 to 5.
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(Seance(desktop->Code(), i * 10, QString::number(i)));
        }
        const auto filter = T("Seances")->GetNewFilter();
        filter->Item(QStringLiteral("Price"))->SetCondition(cMore);
        filter->Item(QStringLiteral("Price"))->SetValue(15);
        RecordReader reader(T("Seances"), filter);
        QString error;
        QVERIFY2(reader.Open(error), qPrintable(error));
        constexpr qint32 DesktopPosition = 1;
        constexpr qint32 NotePosition = 6;
        QStringList notes;
        // While the reader is open, a full set read and a foreign record read on the same tables
        // must still work.
        while (reader.Next(error)) {
            const auto set = T("Seances")->GetDBRecords(filter, error);
            QVERIFY2(set, qPrintable(error));
            QCOMPARE(set->Count(), 4);
            const auto named = reader.MakeDBField(DesktopPosition, error)->GetForeignKeyDBRecord(error);
            QVERIFY2(named, qPrintable(error));
            QCOMPARE(named->Code(), desktop->Code());
            notes << reader.Value(NotePosition).toString();
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(notes,
                 QStringList({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));

        // Keyset steps of two by price, a tie across the first edge: each row once, then nothing more.
        QVERIFY(Seance(desktop->Code(), 30, QStringLiteral("6")));
        // Keyset steps of two by price. The opens read 20 and 30 (notes 2 and 3), then 30 and 40
        // (6 and 4), then 50 (5). The tie at 30 splits across the first edge, each row comes once,
        // and AtEnd holds after three opens.
        filter->SetKeyset(QStringLiteral("Price"), 2);
        RecordReader steps(T("Seances"), filter);
        QStringList stepped;
        int opened = 0;
        while (!steps.AtEnd()) {
            QVERIFY2(steps.Open(error), qPrintable(error));
            ++opened;
            while (steps.Next(error)) {
                stepped << steps.Value(NotePosition).toString();
            }
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QCOMPARE(stepped,
                 QStringList({QStringLiteral("2"),
                              QStringLiteral("3"),
                              QStringLiteral("6"),
                              QStringLiteral("4"),
                              QStringLiteral("5")}));
        QCOMPARE(opened, 3);

        // With the table dropped, Open fails and the error names the table.
        QVERIFY(Connection::Current()->Execute(QStringLiteral("DROP TABLE Seances"), error));
        RecordReader gone(T("Seances"), filter);
        QVERIFY(!gone.Open(error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка при чтении строк таблицы 'Seances'")), qPrintable(error));
    }

    void keyFilter()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto a = Seance(desktop->Code(), 1, QStringLiteral("a"));
        QVERIFY(Seance(desktop->Code(), 2, QStringLiteral("b")));
        auto filter = T("Seances")->GetNewFilter();
        filter->Item(QStringLiteral("Note"))->SetValue(QStringLiteral("b"));
        // A code on the filter takes the place of the field conditions. IsFilterSet turns false,
        // and only a is returned, although its note is not "b".
        filter->SetCode(a->Code());
        QVERIFY(!filter->IsFilterSet());
        QString error;
        const auto set = T("Seances")->GetDBRecords(filter, error);
        QVERIFY2(set, qPrintable(error));
        QCOMPARE(set->Count(), 1);
        QCOMPARE(set->GetByIndex(1)->Code(), a->Code());
    }

    void fieldValueLookups()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        QVERIFY(Seance(desktop->Code(), 0, QStringLiteral("zero")));
        QVERIFY(Seance(desktop->Code(), 3, QStringLiteral("three")));
        QString error;
        // Field names match without regard to case. A lookup by value finds price 0, which a
        // filter would skip as empty.
        const auto zero = T("Seances")->GetRecordsByFieldValue(QStringLiteral("price"), 0, error);
        QVERIFY2(zero, qPrintable(error));
        QCOMPARE(zero->Count(), 1);
        // An unknown field gives null and an error that names the field and the table.
        QVERIFY(!T("Seances")->GetRecordByFieldValue(QStringLiteral("Nope"), 1, error));
        QCOMPARE(error, QStringLiteral("Предпринята попытка доступа к несуществующему полю 'Nope' таблицы 'Seances'"));
    }

    void cachedTable()
    {
        // Config records are cached. The value is cut to 255 characters on save, and a second read
        // by code returns the same object. An update makes the next read a new object, and after
        // removal nothing is found.
        auto record = T("Config")->GetNewRecord();
        Set(record, "FieldName", QStringLiteral("Key"));
        Set(record, "FieldValue", QString(300, QLatin1Char('x')));
        QString error;
        QVERIFY2(record->Update(error), qPrintable(error));
        QCOMPARE(V(record, "FieldValue").toString().size(), 255);
        const auto first = T("Config")->GetDBRecordByCode(record->Code(), error);
        QVERIFY(first);
        QCOMPARE(T("Config")->GetDBRecordByCode(record->Code(), error), first);
        Set(first, "FieldValue", QStringLiteral("y"));
        QVERIFY(first->Update(error));
        const auto again = T("Config")->GetDBRecordByCode(record->Code(), error);
        QVERIFY(again != first);
        QCOMPARE(V(again, "FieldValue").toString(), QStringLiteral("y"));
        QVERIFY(T("Config")->Remove(record->Code(), false, error));
        QVERIFY(!T("Config")->GetDBRecordByCode(record->Code(), error));
    }

    // Dropping the last reference releases: a table goes with its root even while its cache holds
    // records, which refer back to it.
    void cachedTableGoesWithItsRoot()
    {
        auto record = T("Config")->GetNewRecord();
        Set(record, "FieldName", QStringLiteral("Key"));
        QString error;
        QVERIFY2(record->Update(error), qPrintable(error));
        QVERIFY2(T("Config")->GetDBRecordByCode(record->Code(), error), qPrintable(error));
        // The weak pointers show that the table and the collection are freed once the record and
        // the root are dropped and Shutdown runs.
        const std::weak_ptr<Table> config = T("Config");
        const std::weak_ptr<Tables> tables = m_root->Tables();
        record.reset();
        m_root.reset();
        Root::Shutdown();
        QVERIFY(tables.expired());
        QVERIFY(config.expired());
    }

    void reloadFaults()
    {
        auto fresh = T("Desktops")->GetNewRecord();
        QString error;
        // An unsaved record cannot reload. A removed one fails with an error text and keeps the
        // values it held.
        QVERIFY(!fresh->Reload(error));
        QCOMPARE(error,
                 QStringLiteral("Данная запись объекта 'Рабочие столы' ещё не сохранена в базу (DBRecord.Reload)!"));
        const auto desktop = Desktop(QStringLiteral("D"));
        QVERIFY(T("Desktops")->Remove(desktop->Code(), false, error));
        error.clear();
        QVERIFY(!desktop->Reload(error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(V(desktop, "Name").toString(), QStringLiteral("D"));
    }

    void removeReferenced()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto child = Desktop(QStringLiteral("Child"), desktop->Code());
        const auto seance = Seance(child->Code(), 1);
        // IsInUse with an empty name checks every table; with a name it checks only that table,
        // matched without regard to case. An unknown table gives false.
        QVERIFY(desktop->IsInUse(QString()));
        QVERIFY(child->IsInUse(QStringLiteral("seances")));
        QVERIFY(!child->IsInUse(QStringLiteral("NoSuchTable")));
        QVERIFY(!seance->IsInUse(QString()));
        QString error;
        // Removing the child alone is refused because a seance refers to it. The parent removed
        // with cascade takes the child and its seance along.
        QVERIFY(!T("Desktops")->Remove(child->Code(), false, error));
        QCOMPARE(error,
                 QStringLiteral("В объекте 'Сеансы' есть запись, поле 'Рабочий стол' которой ссылается на "
                                "удаляемую запись в объекте 'Рабочие столы'! Удаление невозможно!"));
        QCOMPARE(CountRows("Seances"), 1);
        QVERIFY2(T("Desktops")->Remove(desktop->Code(), true, error), qPrintable(error));
        QCOMPARE(CountRows("Desktops"), 0);
        QCOMPARE(CountRows("Seances"), 0);
        // Code 0 is refused even with cascade.
        QVERIFY(!T("Desktops")->Remove(0, true, error));
    }

    void cascadeFailureChangesNothing()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto seance = Seance(desktop->Code(), 1);
        QVERIFY(Seance(desktop->Code(), 2));
        QString description;
        // A row in the read-only table refers to the seance. The cascade reaches it, so the whole
        // remove fails and both counts stay as they were.
        QVERIFY2(Connection::Current()->Execute(
                     QStringLiteral("INSERT INTO Locked (Seance) VALUES (%1)").arg(seance->Code()),
                     description),
                 qPrintable(description));
        QString error;
        QVERIFY(!T("Desktops")->Remove(desktop->Code(), true, error));
        QCOMPARE(error, QStringLiteral("Таблица 'Архив' недоступна для редактирования!"));
        QCOMPARE(CountRows("Desktops"), 1);
        QCOMPARE(CountRows("Seances"), 2);
    }

    // The box for a refused delete comes once every transaction around it has ended: its event loop
    // never runs inside one.
    void failedDeleteReported()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        QStringList reported;
        // The handler checks that it runs outside every transaction and collects the texts.
        Root::SetDeleteErrorHandler([&reported](const QString &text, const QString &title) {
            QCOMPARE(title, QStringLiteral("Rollstrake"));
            QVERIFY(!Transaction::InProgress());
            reported.append(text);
        });
        QString description;
        // The trigger, or on ODBC the rule, makes every delete from Desktops fail.
        const QString trigger =
            TestDatabase::IsOdbc()
                ? QStringLiteral("CREATE RULE keep AS ON DELETE TO Desktops DO INSTEAD SELECT 1/0")
                : QStringLiteral(
                    "CREATE TRIGGER keep BEFORE DELETE ON Desktops BEGIN SELECT RAISE(ABORT, 'kept'); END");
        QVERIFY2(Connection::Current()->Execute(trigger, description), qPrintable(description));
        // Outside a transaction the failure goes to the handler, not into error, which stays
        // "untouched".
        QString error = QStringLiteral("untouched");
        QVERIFY(!T("Desktops")->Remove(desktop->Code(), false, error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().startsWith(QStringLiteral("Ошибка удаления записи из таблицы 'Desktops': ")),
                 qPrintable(reported.first()));
        {
            // Inside an outer transaction the report waits until that transaction object is
            // destroyed at the end of its block, and then carries the same text.
            Transaction outer;
            QVERIFY2(outer.Begin(error), qPrintable(error));
            QVERIFY(!T("Desktops")->Remove(desktop->Code(), true, error));
            QCOMPARE(reported.size(), 1);
        }
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.last(), reported.first());
    }

    // Another process writes the file in short transactions all the while: every transaction here
    // waits for the lock and succeeds.
    void transactionsWaitForAnotherWriter()
    {
        // Only an engine that locks the whole database for a transaction is tested.
        if (TestDatabase::IsOdbc()) {
            QSKIP("a server's transactions take no lock of the whole database");
        }
        const auto desktop = Desktop(QStringLiteral("D"));
        SecondWriter writer;
        QString error;
        QVERIFY2(writer.Start(m_database->DataSource(), error), qPrintable(error));
        constexpr int Transactions = 300;
        // One transaction per insert. Stop returning above 0 means the other writer also got its
        // transactions in while these ran.
        for (int i = 0; i < Transactions; ++i) {
            Transaction transaction;
            // The foreign key's check reads before the insert writes.
            QVERIFY2(transaction.Begin(error) && Seance(desktop->Code(), i) && transaction.Commit(error),
                     qPrintable(error));
        }
        QVERIFY(writer.Stop() > 0);
        QCOMPARE(CountRows("Seances"), Transactions);
    }

    void failedReferenceReadKeepsRecord()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        QString description;
        // The column's index goes first: an indexed column cannot be dropped.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("DROP INDEX \"IX_Seances_Desktop\""), description),
                 qPrintable(description));
        // With the Desktop column gone from Seances, the search for seances that refer to the
        // desktop cannot be read. The remove is refused, and the desktop stays.
        QVERIFY2(Connection::Current()->Execute(QStringLiteral("ALTER TABLE Seances DROP COLUMN Desktop"), description),
                 qPrintable(description));
        QString error;
        QVERIFY(!T("Desktops")->Remove(desktop->Code(), false, error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка при чтении строк таблицы 'Seances' (DBRecords.sysReload): ")),
                 qPrintable(error));
        QCOMPARE(CountRows("Desktops"), 1);
        // The search that cannot finish answers on the safe side and logs why.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Rollstrake Не удалось проверить, ссылаются ли другие "
                                                               "записи на запись с кодом %1 в объекте 'Рабочие столы': "
                                                               "Ошибка при чтении строк таблицы 'Seances' ")
                                                    .arg(desktop->Code())));
        // When it cannot tell, IsInUse answers true and logs the reason.
        QVERIFY(desktop->IsInUse(QString()));
    }

    // A foreign key whose record cannot be read says why, instead of calling the record missing.
    void unreadableForeignRecord()
    {
        const auto desktop = Desktop(QStringLiteral("D"));
        const auto seance = Seance(desktop->Code(), 1);
        QVERIFY(seance);
        QString description;
        // Dropping Password from Desktops makes reading the referenced desktop fail.
        QVERIFY2(
            Connection::Current()->Execute(QStringLiteral("ALTER TABLE Desktops DROP COLUMN Password"), description),
            qPrintable(description));
        QString error;
        QVERIFY(!seance->DBFields()->Item(QStringLiteral("Desktop"))->GetForeignKeyDBRecord(error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка чтения записи объекта 'Рабочие столы', на которую ссылается "
                                                 "поле 'Seances.Desktop': ")),
                 qPrintable(error));
    }

    void referenceCycle()
    {
        const auto desktop = Desktop(QStringLiteral("Self"));
        // A desktop that is its own parent. A plain remove is refused because of its own
        // reference; a cascading one removes it.
        Set(desktop, "Parent", desktop->Code());
        QString error;
        QVERIFY2(desktop->Update(error), qPrintable(error));
        QVERIFY(!T("Desktops")->Remove(desktop->Code(), false, error));
        QVERIFY2(T("Desktops")->Remove(desktop->Code(), true, error), qPrintable(error));
        QCOMPARE(CountRows("Desktops"), 0);
    }

    void failedUpdateReloads()
    {
        const auto a = Desktop(QStringLiteral("A"), 0, QStringLiteral("one"));
        const auto b = Desktop(QStringLiteral("B"), 0, QStringLiteral("two"));
        // b's new password clashes with a's, so the update fails and b holds its stored values
        // again, name included.
        Set(b, "Password", QStringLiteral("one"));
        Set(b, "Name", QStringLiteral("Changed"));
        QString error;
        QVERIFY(!b->Update(error));
        QCOMPARE(V(b, "Password").toString(), QStringLiteral("two"));
        QCOMPARE(V(b, "Name").toString(), QStringLiteral("B"));
        QVERIFY(a);
    }

    void transactionRollsBack()
    {
        QString error;
        {
            // A Transaction destroyed without Commit rolls back, so the desktop made inside it is
            // gone.
            Transaction transaction;
            QVERIFY(transaction.Begin(error));
            QVERIFY(Desktop(QStringLiteral("Gone")));
        }
        QCOMPARE(CountRows("Desktops"), 0);
        Transaction transaction;
        QVERIFY(transaction.Begin(error));
        QVERIFY(Desktop(QStringLiteral("Kept")));
        QVERIFY(transaction.Commit(error));
        QCOMPARE(CountRows("Desktops"), 1);
    }
};

// Builds main on QCoreApplication, since the tests need no GUI.
QTEST_GUILESS_MAIN(TestEntityRecords)
#include "tst_entityrecords.moc"
