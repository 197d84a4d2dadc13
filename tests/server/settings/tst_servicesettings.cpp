/*
 * Tests the service types settings page, the service list combo and the sales view against a
 * SettingsFixture database. init starts the fixture and shows a fresh ServicesFrame for each test.
 * Tests seed types and sales through the database, reach widgets by object name through Find, and
 * read results back through Sales, Buttons, the list's Value and the page's Changed flag. Message
 * boxes are answered from a queue prepared before each click, and their records are taken back for
 * comparison. One test makes the database refuse inserts to see how the view reports the failure
 * and what input it keeps.
 */
#include "clock.h"
#include "controls/numeric.h"
#include "controls/string.h"
#include "core/mainlog.h"
#include "datevalue.h"
#include "mainlogtext.h"
#include "settings/lists/serviceslist.h"
#include "settings/servicesettingsframe.h"
#include "settings/servicesframe.h"
#include "settingsfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

// The service types page, the service list and the operator's view of service sales.
class TestServiceSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listChoosesTheFirstType();
    void typesAddedEditedAndDeleted();
    void salesButtons_data();
    void salesButtons();
    void saleAskedAndStored();
    void reloadKeepsTheTypeWhileItExists();

private:
    // Looks up the child of type T with the given object name below Page, using the fixture's
    // helper.
    template <typename T>
    static T *Find(QWidget *Page, const QString &Name)
    {
        return SettingsFixture::Child<T>(Page, Name);
    }

    // Inserts a service type with Name and with Price converted to Currency, and returns the new
    // code.
    qint32 AddType(const QString &Name, double Price) const;
    // The operator's input on the sales view: the type (0: the blank entry), the units, the comment.
    void EnterSale(qint32 Type, const QString &Amount, const QString &Comment);
    // One string per Services record: type code, amount, service time as dd.MM.yyyy HH:mm and
    // comment, separated by spaces.
    QStringList Sales() const;
    // Labels come from the object names without their "btn" prefix, which gives "add" or "ADD" and
    // "clear" or "CLEAR".
    QStringList Buttons() const;

    std::unique_ptr<SettingsFixture> m_fixture;
    std::unique_ptr<ServicesFrame> m_view;
};

void TestServiceSettings::init()
{
    m_fixture = std::make_unique<SettingsFixture>();
    QVERIFY(m_fixture->Start());
    m_view = std::make_unique<ServicesFrame>();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestServiceSettings::cleanup()
{
    m_view.reset();
    m_fixture.reset();
    // The clock is reset because saleAskedAndStored pins it.
    Clock::SetNow({});
}

qint32 TestServiceSettings::AddType(const QString &Name, double Price) const
{
    return m_fixture->Db().Add(
        QStringLiteral("ServiceTypes"),
        {{QStringLiteral("Name"), Name}, {QStringLiteral("Price"), QVariant::fromValue(Currency::FromDouble(Price))}});
}

void TestServiceSettings::EnterSale(qint32 Type, const QString &Amount, const QString &Comment)
{
    QComboBox *combo = Find<ServicesList>(m_view.get(), QStringLiteral("ServicesList"))->ComboBox();
    // findData picks the entry whose data equals Type; a code that is not listed gives -1, and the
    // combo is left with no current entry.
    combo->setCurrentIndex(combo->findData(Type));
    SettingsFixture::Retype(Find<Numeric>(m_view.get(), QStringLiteral("sAmount"))->TextBox(), Amount);
    Find<String>(m_view.get(), QStringLiteral("sComment"))->TextBox()->setText(Comment);
}

QStringList TestServiceSettings::Sales() const
{
    QStringList sales;
    const auto records = m_fixture->Db().All(QStringLiteral("Services"));
    for (const auto &sale : *records) {
        // The two-string arg fills %3 and %4 in one call.
        sales << QStringLiteral("%1 %2 %3 %4")
                     .arg(IntValue(*sale, QStringLiteral("ServiceType")))
                     .arg(IntValue(*sale, QStringLiteral("Amount")))
                     .arg(
                         DateValueOf(*sale, QStringLiteral("ServiceTime")).toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                         TextValue(*sale, QStringLiteral("Comment")));
    }
    return sales;
}

// "add clear" with the enabled buttons in capitals.
QStringList TestServiceSettings::Buttons() const
{
    QStringList buttons;
    for (const char *name : {"btnAdd", "btnClear"}) {
        const auto *button = Find<QPushButton>(m_view.get(), QString::fromLatin1(name));
        const QString text = QString::fromLatin1(name).mid(3);
        buttons << (button->isEnabled() ? text.toUpper() : text.toLower());
    }
    return buttons;
}

void TestServiceSettings::listChoosesTheFirstType()
{
    ServicesList list;
    QSignalSpy click(&list, &ServicesList::Click);
    // An empty list still says so.
    list.FillServicesList();
    // The single Click comes from the fill itself; with no entries the value is 0.
    QCOMPARE(click.count(), 1);
    QCOMPARE(list.Value(), 0);
    const qint32 coffee = AddType(QStringLiteral("Кофе"), 50);
    const qint32 print = AddType(QStringLiteral("Печать"), 5);
    // A code passed to FillServicesList is chosen; without one, the next fill chooses the first
    // entry, coffee.
    list.FillServicesList(print);
    QCOMPARE(list.Value(), print);
    list.FillServicesList();
    QCOMPARE(list.Value(), coffee);
    // The second argument adds a blank entry, so the combo holds three items while print stays
    // chosen; each of the four fills emitted Click once.
    list.FillServicesList(print, QStringLiteral(" "));
    QCOMPARE(list.ComboBox()->count(), 3);
    QCOMPARE(list.Value(), print);
    QCOMPARE(click.count(), 4);
}

void TestServiceSettings::typesAddedEditedAndDeleted()
{
    ServiceSettingsFrame page(nullptr);
    page.show();
    page.LoadSettings();
    auto *editor = Find<QWidget>(&page, QStringLiteral("ServiceEdit"));
    auto *del = Find<QToolButton>(&page, QStringLiteral("DelService"));
    QVERIFY(!editor->isEnabled());
    Find<QToolButton>(&page, QStringLiteral("AddService"))->click();
    // The second of two added types gets a default name ending in 2.
    Find<QToolButton>(&page, QStringLiteral("AddService"))->click();
    const qint32 second = page.CurrentCode();
    QCOMPARE(Find<String>(&page, QStringLiteral("ServiceName"))->Value(), QStringLiteral("Новая услуга 2"));
    // Surrounding spaces are trimmed on save, and the retyped price is stored as 12.5.
    Find<String>(&page, QStringLiteral("ServiceName"))->TextBox()->setText(QStringLiteral(" Печать "));
    SettingsFixture::Retype(Find<Numeric>(&page, QStringLiteral("ServicePrice"))->TextBox(),
                            QStringLiteral("1250EBBBBBBB12.5"));
    QVERIFY(page.ValidateAndSave());
    QVERIFY(!page.Changed());
    const auto stored = m_fixture->Db().Record(QStringLiteral("ServiceTypes"), second);
    QCOMPARE(TextValue(*stored, QStringLiteral("Name")), QStringLiteral("Печать"));
    QCOMPARE(MoneyValue(*stored, QStringLiteral("Price")), Currency::FromDouble(12.5));
    QVERIFY(RenderControl(&page, QStringLiteral("ServiceSettingsFrame")));

    // A type with sales stays; the last type gone leaves an empty list and no record in the editor.
    m_fixture->Db().Add(QStringLiteral("Services"),
                        {{QStringLiteral("ServiceType"), second}, {QStringLiteral("Amount"), 1}});
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    // A type still referenced by a sale is refused with the quoted message, answered by the queued
    // Ok, and stays.
    del->click();
    QCOMPARE(SettingsFixture::BoxTexts(),
             QStringList{QStringLiteral("В объекте 'Оказанные услуги' есть запись, поле 'Услуга' которой ссылается на "
                                        "удаляемую запись в объекте 'Виды услуг'! Удаление невозможно!")});
    // The sale is removed with plain SQL so that the next delete can succeed.
    m_fixture->Db().Execute(QStringLiteral("DELETE FROM Services"));
    // Deleted with unsaved edits: nothing written, the first type bound next.
    Find<String>(&page, QStringLiteral("ServiceName"))->TextBox()->setText(QStringLiteral("Правка"));
    // The record is gone, and the editor shows the remaining type under its default name ending in
    // 1.
    del->click();
    QVERIFY(!m_fixture->Db().Record(QStringLiteral("ServiceTypes"), second));
    QCOMPARE(Find<String>(&page, QStringLiteral("ServiceName"))->Value(), QStringLiteral("Новая услуга 1"));
    QSignalSpy click(Find<ServicesList>(&page, QStringLiteral("ServicesList")), &ServicesList::Click);
    // Deleting the last type emits Click, sets the code to 0, disables the editor and the delete
    // button, and empties the name.
    del->click();
    QVERIFY(!click.isEmpty());
    QCOMPARE(m_fixture->Db().All(QStringLiteral("ServiceTypes"))->Count(), 0);
    QCOMPARE(page.CurrentCode(), 0);
    QVERIFY(!editor->isEnabled());
    QVERIFY(!del->isEnabled());
    QCOMPARE(Find<String>(&page, QStringLiteral("ServiceName"))->Value(), QString());
    // The deletions leave the page changed, and saving the empty state succeeds.
    QVERIFY(page.Changed());
    QVERIFY(page.ValidateAndSave());
}

void TestServiceSettings::salesButtons_data()
{
    QTest::addColumn<bool>("withType");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("buttons");
    // Add is expected to be enabled only with both a type and a non-zero amount; Clear is enabled
    // by any input.
    QTest::newRow("nothing") << false << QStringLiteral("0") << QString()
                             << QStringList{QStringLiteral("add"), QStringLiteral("clear")};
    QTest::newRow("a comment alone") << false << QStringLiteral("0") << QStringLiteral("Кто-то")
                                     << QStringList{QStringLiteral("add"), QStringLiteral("CLEAR")};
    QTest::newRow("units without a type")
        << false << QStringLiteral("3") << QString() << QStringList{QStringLiteral("add"), QStringLiteral("CLEAR")};
    QTest::newRow("a type without units")
        << true << QStringLiteral("0") << QString() << QStringList{QStringLiteral("add"), QStringLiteral("CLEAR")};
    QTest::newRow("a type and units") << true << QStringLiteral("3") << QString()
                                      << QStringList{QStringLiteral("ADD"), QStringLiteral("CLEAR")};
}

void TestServiceSettings::salesButtons()
{
    QFETCH(bool, withType);
    QFETCH(QString, amount);
    QFETCH(QString, comment);
    QFETCH(QStringList, buttons);
    const qint32 type = AddType(QStringLiteral("Кофе"), 50);
    m_view->LoadSettings();
    // Entry 0 is the blank " " entry, which EnterSale selects with a type code of 0.
    QCOMPARE(Find<ServicesList>(m_view.get(), QStringLiteral("ServicesList"))->ComboBox()->itemText(0),
             QStringLiteral(" "));
    QCOMPARE(Buttons(), (QStringList{QStringLiteral("add"), QStringLiteral("clear")}));
    EnterSale(withType ? type : 0, amount, comment);
    QCOMPARE(Buttons(), buttons);
    // Entering a sale never marks the view as changed.
    QVERIFY(!m_view->Changed());
}

void TestServiceSettings::saleAskedAndStored()
{
    // Pinned so that the stored service time can be compared exactly.
    Clock::SetNow(DateValue::Make(2026, 3, 5, 14, 7));
    const qint32 type = AddType(QStringLiteral("Кофе"), 12.5);
    m_view->LoadSettings();
    EnterSale(type, QStringLiteral("3"), QStringLiteral("Столик 2"));
    // Declining the question stores nothing and keeps the input, so both buttons stay enabled.
    MessageBox::PrepareAnswer(QMessageBox::No);
    Find<QPushButton>(m_view.get(), QStringLiteral("btnAdd"))->click();
    const QList<MessageBox::Record> asked = MessageBox::TakeRecords();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().Icon, QMessageBox::Question);
    QCOMPARE(asked.first().Title + QLatin1Char('/') + asked.first().Text, QStringLiteral("Внимание!/Добавить услугу?"));
    QCOMPARE(Sales(), QStringList());
    QCOMPARE(Buttons(), (QStringList{QStringLiteral("ADD"), QStringLiteral("CLEAR")}));

    // The database refuses: its text in the critical box and once in the main log, the input kept.
    QVERIFY(InitMainLog());
    // The refusal condition matches every insert into Services.
    QVERIFY(m_fixture->Db().AddRefusal(QStringLiteral("Services"), QStringLiteral("INSERT"), QStringLiteral("1 = 1")));
    // The answers are queued in the order the boxes appear: Yes to the question, then Ok to the
    // critical error box.
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    Find<QPushButton>(m_view.get(), QStringLiteral("btnAdd"))->click();
    const QList<MessageBox::Record> refused = MessageBox::TakeRecords();
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused.last().Icon, QMessageBox::Critical);
    QVERIFY(refused.last().Text.startsWith(QStringLiteral("Ошибка добавления записи в таблицу 'Services': ")));
    // The log holds the error text exactly once, with its whitespace simplified, after " ! " and
    // ended by CRLF.
    QCOMPARE(MainLogText().count(QStringLiteral(" ! ") + refused.last().Text.simplified() + QStringLiteral("\r\n")), 1);
    QCOMPARE(Find<String>(m_view.get(), QStringLiteral("sComment"))->Value(), QStringLiteral("Столик 2"));
    // The refusal trigger is dropped by name, with an ON clause only on ODBC, so the next add
    // succeeds.
    m_fixture->Db().Execute(TestDatabase::IsOdbc() ? QStringLiteral("DROP TRIGGER qm_refusal_1 ON Services")
                                                   : QStringLiteral("DROP TRIGGER qm_refusal_1"));

    MessageBox::PrepareAnswer(QMessageBox::Yes);
    Find<QPushButton>(m_view.get(), QStringLiteral("btnAdd"))->click();
    // Once the sale is stored, the list returns to its blank entry, the amount and comment are
    // cleared and both buttons are disabled.
    QCOMPARE(Sales(), QStringList{QStringLiteral("%1 3 05.03.2026 14:07 Столик 2").arg(type)});
    QCOMPARE(Find<ServicesList>(m_view.get(), QStringLiteral("ServicesList"))->Value(), 0);
    QCOMPARE(Find<Numeric>(m_view.get(), QStringLiteral("sAmount"))->Value(), Currency());
    QCOMPARE(Find<String>(m_view.get(), QStringLiteral("sComment"))->Value(), QString());
    QCOMPARE(Buttons(), (QStringList{QStringLiteral("add"), QStringLiteral("clear")}));
    QVERIFY(m_view->ValidateAndSave());
    QVERIFY(RenderControl(m_view.get(), QStringLiteral("ServicesFrame")));
}

void TestServiceSettings::reloadKeepsTheTypeWhileItExists()
{
    AddType(QStringLiteral("Кофе"), 50);
    const qint32 print = AddType(QStringLiteral("Печать"), 5);
    m_view->LoadSettings();
    // Print is chosen with a zero amount, so only the type is held across the reload.
    EnterSale(print, QStringLiteral("0"), QString());
    m_view->LoadSettings();
    QCOMPARE(Find<ServicesList>(m_view.get(), QStringLiteral("ServicesList"))->Value(), print);
    QString err;
    QVERIFY2(m_fixture->Db().Table(QStringLiteral("ServiceTypes"))->Remove(print, false, err), qPrintable(err));
    // With the type removed, the reload falls back to the blank entry and both buttons are
    // disabled.
    m_view->LoadSettings();
    QCOMPARE(Find<ServicesList>(m_view.get(), QStringLiteral("ServicesList"))->ComboBox()->currentText(),
             QStringLiteral(" "));
    QCOMPARE(Buttons(), (QStringList{QStringLiteral("add"), QStringLiteral("clear")}));
}

QTEST_MAIN(TestServiceSettings)
#include "tst_servicesettings.moc"
