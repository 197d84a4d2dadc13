/*
 * Drives the cards settings page and its card and top-up dialogs with real key and mouse events
 * against a test database set up by SettingsFixture. init starts the fixture, pins the clock, sets
 * the default start sum to 100 and shows the page. Each test seeds cards and payments straight
 * into the database, loads the page, queues message-box answers and registers a handler that fills
 * in the next dialog an action opens. Results are read back as list rows, message-box texts, table
 * counts and the page's Changed flag, so the screen and the stored data are checked together.
 */
#include "clock.h"
#include "controls/barcode.h"
#include "controls/numeric.h"
#include "controls/string.h"
#include "core/settingsstore.h"
#include "datevalue.h"
#include "seances/barcodelookup.h"
#include "settings/cardssettingsframe.h"
#include "settings/frmaddcardpay.h"
#include "settingsfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// What the operator does in the card dialog; a null text leaves an input as it is.
struct CardInput
{
    // Null keeps the dialog's barcode; an empty but non-null string clears it.
    QString Barcode;
    QString Nickname;
    // Retyped into the sum field through SettingsFixture::Retype; null leaves the offered sum in
    // place.
    QString Sum;
    // When false, Enter is never pressed in the owner field, and the cancel-on-exit guard in
    // RunCardDialog closes the dialog.
    bool Accept = true;
};

// The cards page with its card and top-up dialogs, and the two card settings.
class TestCardsSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newCard_data();
    void newCard();
    void editNeverChangesTheBalance();
    void deleteTakesThePayments();
    void topUp_data();
    void topUp();
    void settingsStoredAsTheyChange();

private:
    // Answers the card dialog that Action opens; what it showed comes back: its title, the sum and
    // whether the sum can be changed.
    QString RunCardDialog(const std::function<void()> &Action, const CardInput &Input);
    // Inserts a card owned by "Гость" with one card payment of TopUp and returns the card's code;
    // the page shows TopUp as the balance until other payments are added.
    qint32 AddCard(const QString &Barcode, qint32 TopUp) const;
    // Barcode, nickname and balance of every row, the selected one marked.
    QStringList Rows() const;
    // Number of records in Table, read from the database on each call.
    qint32 Count(const QString &Table) const;

    // Created first in init and destroyed last in cleanup, so the page never outlives the database
    // it was loaded from.
    std::unique_ptr<SettingsFixture> m_fixture;
    std::unique_ptr<CardsSettingsFrame> m_page;
};

void TestCardsSettings::init()
{
    m_fixture = std::make_unique<SettingsFixture>();
    QVERIFY(m_fixture->Start());
    Clock::SetNow(DateValue::Make(2026, 3, 5, 14));
    // The new-card dialog offers this value, which newCard expects to see as "/100" after the
    // title.
    SetConfigValue(QStringLiteral("DefaultCardStartSum"), QStringLiteral("100"));
    m_page = std::make_unique<CardsSettingsFrame>(nullptr);
    // Shown and exposed so that key clicks, focus changes and mouse clicks in the tests reach real
    // widgets.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TestCardsSettings::cleanup()
{
    // The page goes before the fixture, and the clock returns to a null moment so the pinned time
    // does not reach the next test.
    m_page.reset();
    m_fixture.reset();
    Clock::SetNow({});
}

QString TestCardsSettings::RunCardDialog(const std::function<void()> &Action, const CardInput &Input)
{
    // Set in the handler as "title/sum", with "/fixed" added when the sum cannot be edited, for
    // example "Редактирование карточки/-30/fixed".
    QString seen;
    // Owns the handler registration, so the handler is dropped when this function returns and
    // cannot answer a later dialog.
    QObject context;
    SettingsFixture::AnswerDialog(&context, [&](QWidget *Dialog) {
        // Closes the dialog whenever the handler leaves, including when a failed QVERIFY or
        // QCOMPARE returns early.
        const auto close = SettingsFixture::CancelOnExit(Dialog);
        auto *sum = Dialog->findChild<Numeric *>(QStringLiteral("tSum"));
        // Read before any input, so it records what the dialog offered rather than what was typed.
        seen = Dialog->windowTitle() + QLatin1Char('/') + sum->TextBox()->text()
               + (sum->Enabled() ? QString() : QStringLiteral("/fixed"));
        QVERIFY(RenderControl(Dialog, QStringLiteral("frmEditCard")));
        QLineEdit *barcode = Dialog->findChild<Barcode *>(QStringLiteral("tBarcode"))->TextBox();
        if (!Input.Barcode.isNull()) {
            // Cleared first so that the typed text replaces the dialog's barcode instead of adding
            // to it.
            barcode->clear();
            QTest::keyClicks(barcode, Input.Barcode);
        }
        auto *nickname = Dialog->findChild<String *>(QStringLiteral("tNickname"));
        // Enter in a barcode moves on to the owner.
        QTest::keyClick(barcode, Qt::Key_Return);
        QVERIFY(Dialog->isVisible());
        // Focus moves on to the owner field only when a barcode is present, so in the "no barcode"
        // row it stays in the barcode field.
        QCOMPARE(Dialog->focusWidget() == nickname->TextBox(), !barcode->text().isEmpty());
        if (!Input.Nickname.isNull()) {
            nickname->TextBox()->setText(Input.Nickname);
        }
        if (!Input.Sum.isNull()) {
            SettingsFixture::Retype(sum->TextBox(), Input.Sum);
        }
        if (Input.Accept) {
            // Enter in the owner field submits the dialog; rows that expect a message get it as
            // one message box, answered by the Ok queued in newCard.
            QTest::keyClick(nickname->TextBox(), Qt::Key_Return);
        }
    });
    // seen is returned after Action comes back, so by then the handler has already filled it.
    Action();
    return seen;
}

qint32 TestCardsSettings::AddCard(const QString &Barcode, qint32 TopUp) const
{
    const qint32 card = m_fixture->Db().Add(
        QStringLiteral("Cards"),
        {{QStringLiteral("Barcode"), Barcode}, {QStringLiteral("OwnerNickname"), QStringLiteral("Гость")}});
    m_fixture->Db().Add(QStringLiteral("CardPays"),
                        {{QStringLiteral("Card"), card},
                         {QStringLiteral("PayDate"), DateValue::Make(2026, 3, 1)},
                         {QStringLiteral("Sum"), TopUp}});
    return card;
}

QStringList TestCardsSettings::Rows() const
{
    QStringList rows;
    // Column 0 holds the barcode, 1 the nickname and 2 the balance, for example "*555/Гость/50,00"
    // for a selected card with a top-up of 50.
    const auto *list = m_page->findChild<QTreeWidget *>(QStringLiteral("CardsList"));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        rows << (item->isSelected() ? QStringLiteral("*") : QString()) + item->text(0) + QLatin1Char('/')
                    + item->text(1) + QLatin1Char('/') + item->text(2);
    }
    return rows;
}

qint32 TestCardsSettings::Count(const QString &Table) const
{
    return m_fixture->Db().All(Table)->Count();
}

void TestCardsSettings::newCard_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<bool>("startSumRefused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    const QStringList existing{QStringLiteral("*555/Гость/50,00")};
    // Separators typed into the barcode are dropped, giving 12345678, and the offered start sum
    // stores 100,00; the new card is listed after 555 and is selected.
    QTest::newRow("typed with separators")
        << QStringLiteral("12-34.56,78") << QStringLiteral("Вася") << QString() << false << QString()
        << QStringList{QStringLiteral("555/Гость/50,00"), QStringLiteral("*12345678/Вася/100,00")};
    // A single space passes as a nickname, and 2500 is shown with a no-break space grouping the
    // thousands.
    QTest::newRow("a blank is a nickname")
        << QStringLiteral("777") << QStringLiteral(" ") << QStringLiteral("2500") << false << QString()
        << QStringList{QStringLiteral("555/Гость/50,00"),
                       QStringLiteral("*777/ /2") + QChar(0xa0) + QStringLiteral("500,00")};
    // The card stays listed and selected when its start sum fails.
    QTest::newRow("start sum refused") << QStringLiteral("4600") << QStringLiteral("Вася") << QString() << true
                                       << QStringLiteral("Стартовая сумма не зачислена на карточку: ")
                                       << QStringList{QStringLiteral("555/Гость/50,00"),
                                                      QStringLiteral("*4600/Вася/0,00")};
    // Rows that fail validation leave only the seeded card, still selected, and expect exactly the
    // quoted message.
    QTest::newRow("no barcode") << QString() << QStringLiteral("Вася") << QString() << false
                                << QStringLiteral("Не указан штрихкод!") << existing;
    QTest::newRow("no nickname") << QStringLiteral("777") << QString() << QString() << false
                                 << QStringLiteral("Не указан псевдоним владельца!") << existing;
    QTest::newRow("no start sum") << QStringLiteral("777") << QStringLiteral("Вася") << QStringLiteral("0") << false
                                  << QStringLiteral("Не указана стартовая сумма!") << existing;
    QTest::newRow("a barcode taken")
        << QStringLiteral("555") << QStringLiteral("Вася") << QString() << false
        << QStringLiteral("Запись с таким значением поля 'Штрихкод' уже присутствует в объекте 'Карточки оплаты'!")
        << existing;
}

void TestCardsSettings::newCard()
{
    QFETCH(QString, barcode);
    QFETCH(QString, nickname);
    QFETCH(QString, sum);
    QFETCH(bool, startSumRefused);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    AddCard(QStringLiteral("555"), 50);
    // The refusal condition matches every insert into CardPays, so the start-sum payment fails
    // while the card itself is stored.
    if (startSumRefused) {
        QVERIFY(
            m_fixture->Db().AddRefusal(QStringLiteral("CardPays"), QStringLiteral("INSERT"), QStringLiteral("1 = 1")));
    }
    m_page->LoadSettings();
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    auto *list = m_page->findChild<QTreeWidget *>(QStringLiteral("CardsList"));
    // An empty barcode is turned into an empty non-null string, so the "no barcode" row clears the
    // field; Accept keeps its default, so the dialog is always submitted.
    QCOMPARE(RunCardDialog([list] { QTest::keyClick(list, Qt::Key_Insert); },
                           {barcode.isEmpty() ? QStringLiteral("") : barcode, nickname, sum}),
             QStringLiteral("Добавление карточки/100"));
    // Retried until the rows match, which gives the list time to refresh after the dialog closes.
    QTRY_COMPARE(Rows(), rows);
    const QStringList boxes = SettingsFixture::BoxTexts();
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        // After a refused start sum the database's own error text follows, so only the prefix is
        // compared.
        QVERIFY2(startSumRefused ? boxes.first().startsWith(message) : boxes.first() == message,
                 qPrintable(boxes.first()));
    }
    QCOMPARE(Count(QStringLiteral("Cards")), rows.size());
    // Every listed card has its start-sum payment except the one that was refused.
    QCOMPARE(Count(QStringLiteral("CardPays")), rows.size() - (startSumRefused ? 1 : 0));
    // Changed is set only when a card was added, that is, when a second row appears.
    QCOMPARE(m_page->Changed(), rows.size() == 2);
}

void TestCardsSettings::editNeverChangesTheBalance()
{
    CoreDatabase &db = m_fixture->Db();
    // The balance is the top-up minus the seance payment by the card: 100 - 130 = -30.
    const qint32 card = AddCard(QStringLiteral("555"), 100);
    db.Add(QStringLiteral("SeancePays"),
           {{QStringLiteral("Card"), card},
            {QStringLiteral("PayDate"), DateValue::Make(2026, 3, 2)},
            {QStringLiteral("Sum"), 130}});
    m_page->LoadSettings();
    QCOMPARE(Rows(), QStringList{QStringLiteral("*555/Гость/-30,00")});
    auto *list = m_page->findChild<QTreeWidget *>(QStringLiteral("CardsList"));
    const QPoint row = list->visualItemRect(list->currentItem()).center();
    // A card in debt shows its debt; the sum cannot be changed and is not returned.
    QCOMPARE(RunCardDialog(
                 [&] {
                     // A single click selects the row first; the double click on it then opens the
                     // edit dialog.
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
                     QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
                 },
                 {QString(), QStringLiteral("Петя"), QStringLiteral("500")}),
             QStringLiteral("Редактирование карточки/-30/fixed"));
    // Neither the new owner nor the 500 typed into the locked sum touches the balance: the row
    // keeps -30,00 and no payment is added.
    QCOMPARE(Rows(), QStringList{QStringLiteral("*555/Петя/-30,00")});
    QCOMPARE(Count(QStringLiteral("CardPays")), 1);
    QVERIFY(m_page->Changed());
    QVERIFY(m_page->ValidateAndSave());
    QVERIFY(!m_page->Changed());
}

void TestCardsSettings::deleteTakesThePayments()
{
    CoreDatabase &db = m_fixture->Db();
    m_page->LoadSettings();
    auto *list = m_page->findChild<QTreeWidget *>(QStringLiteral("CardsList"));
    // Nothing to delete, nothing asked.
    QTest::keyClick(list, Qt::Key_Delete);
    // With no card listed, Delete asks nothing, so no message box was recorded.
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    const qint32 kept = AddCard(QStringLiteral("111"), 40);
    const qint32 gone = AddCard(QStringLiteral("222"), 100);
    const QDateTime now = Clock::Now();
    const qint32 seance = db.AddSeance(db.AddComputer(1),
                                       db.AddDesktop(QStringLiteral("Стол")),
                                       db.AddRate(QStringLiteral("Тариф"), 0, 60),
                                       now,
                                       now.addSecs(3600));
    // One seance payment is made by the card about to be deleted and one has no card, so the test
    // can see that only the card's own payments go.
    db.Add(QStringLiteral("SeancePays"),
           {{QStringLiteral("Seance"), seance}, {QStringLiteral("Card"), gone}, {QStringLiteral("Sum"), 60}});
    db.Add(QStringLiteral("SeancePays"), {{QStringLiteral("Seance"), seance}, {QStringLiteral("Sum"), 10}});
    // Loading with a code selects that card, so Delete acts on "222".
    m_page->LoadSettings(gone);
    const auto counts = [this] {
        return QList<qint32>{Count(QStringLiteral("Cards")),
                             Count(QStringLiteral("CardPays")),
                             Count(QStringLiteral("SeancePays"))};
    };
    // Declining leaves two records in each of the three tables and the page unchanged.
    MessageBox::PrepareAnswer(QMessageBox::No);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(SettingsFixture::BoxTexts(),
             QStringList{QStringLiteral("Удалить карточку? Оплаты сеансов по ней будут также удалены!")});
    QCOMPARE(counts(), (QList<qint32>{2, 2, 2}));
    QVERIFY(!m_page->Changed());
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    // Confirmed through the Delete button, the card, its top-up and its seance payment are
    // removed, so each table drops from two records to one, while card 111 and the cardless
    // payment of 10 stay.
    m_page->findChild<QPushButton *>(QStringLiteral("Delete"))->click();
    QCOMPARE(counts(), (QList<qint32>{1, 1, 1}));
    QVERIFY(db.Record(QStringLiteral("Cards"), kept));
    QCOMPARE(Rows(), QStringList{QStringLiteral("*111/Гость/40,00")});
    QVERIFY(m_page->Changed());
}

void TestCardsSettings::topUp_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    // Card 222, with balance 100, is the one shown; each row gives the dialog input and the rows
    // expected afterwards.
    QTest::newRow("the card shown") << QString() << QStringLiteral("25") << QString()
                                    << QStringList{QStringLiteral("111/Гость/40,00"),
                                                   QStringLiteral("*222/Гость/125,00")};
    // The row expects 100 + 50 = 150.
    QTest::newRow("erased, then 50") << QString() << QStringLiteral("EBB50") << QString()
                                     << QStringList{QStringLiteral("111/Гость/40,00"),
                                                    QStringLiteral("*222/Гость/150,00")};
    // The balance is expected to rise by 12, to 112,00, so the kopecks typed are not counted.
    QTest::newRow("kopecks typed") << QString() << QStringLiteral("12,50") << QString()
                                   << QStringList{QStringLiteral("111/Гость/40,00"),
                                                  QStringLiteral("*222/Гость/112,00")};
    QTest::newRow("kopecks typed on the Russian layout")
        << QString() << QStringLiteral("12ю50") << QString()
        << QStringList{QStringLiteral("111/Гость/40,00"), QStringLiteral("*222/Гость/112,00")};
    // The minus is not taken and 25 is added, as in the first row.
    QTest::newRow("a sign, refused") << QString() << QStringLiteral("-25") << QString()
                                     << QStringList{QStringLiteral("111/Гость/40,00"),
                                                    QStringLiteral("*222/Гость/125,00")};
    // Another barcode moves the top-up and the list selection to card 111: 40 + 5 = 45.
    QTest::newRow("another card") << QStringLiteral("111") << QStringLiteral("5") << QString()
                                  << QStringList{QStringLiteral("*111/Гость/45,00"),
                                                 QStringLiteral("222/Гость/100,00")};
    // An unknown barcode leaves no card chosen, and nothing is stored.
    QTest::newRow("no such card") << QStringLiteral("999") << QStringLiteral("5")
                                  << QStringLiteral("Не выбрана карточка!")
                                  << QStringList{QStringLiteral("111/Гость/40,00"),
                                                 QStringLiteral("*222/Гость/100,00")};
    QTest::newRow("no sum") << QString() << QStringLiteral("0") << QStringLiteral("Не указана сумма!")
                            << QStringList{QStringLiteral("111/Гость/40,00"), QStringLiteral("*222/Гость/100,00")};
}

void TestCardsSettings::topUp()
{
    QFETCH(QString, barcode);
    QFETCH(QString, sum);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    AddCard(QStringLiteral("111"), 40);
    const qint32 shown = AddCard(QStringLiteral("222"), 100);
    // The shown card is selected, and the dialog is expected to start on it.
    m_page->LoadSettings(shown);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QObject context;
    SettingsFixture::AnswerDialog(&context, [&](QWidget *Dialog) {
        const auto close = SettingsFixture::CancelOnExit(Dialog);
        QCOMPARE(Dialog->windowTitle(), QStringLiteral("Пополнение баланса"));
        QVERIFY(RenderControl(Dialog, QStringLiteral("frmAddCardPay")));
        auto *lookup = Dialog->findChild<BarcodeLookup *>(QStringLiteral("BarcodeLookup"));
        QCOMPARE(lookup->CardCode(), shown);
        QLineEdit *sumBox = Dialog->findChild<Numeric *>(QStringLiteral("tSum"))->TextBox();
        if (!barcode.isEmpty()) {
            QLineEdit *box = lookup->findChild<Barcode *>(QStringLiteral("tBarcode"))->TextBox();
            box->selectAll();
            QTest::keyClicks(box, barcode);
            // Enter after a barcode moves the focus to the sum field.
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(Dialog->focusWidget(), sumBox);
        }
        SettingsFixture::Retype(sumBox, sum);
        // Enter in the sum submits the dialog; a refusal appears as a message box answered by the
        // queued Ok.
        QTest::keyClick(sumBox, Qt::Key_Return);
    });
    m_page->findChild<QPushButton *>(QStringLiteral("AddBalance"))->click();
    QCOMPARE(SettingsFixture::BoxTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(Rows(), rows);
    // Changed is set only when a payment was stored.
    QCOMPARE(m_page->Changed(), message.isEmpty());

    // Cancelled: no card and no sum.
    qint32 card = shown;
    // Both start values differ from the expected ones, so the test sees that a cancelled Start
    // writes 0 to both outputs.
    qint32 cancelledSum = -1;
    frmAddCardPay dialog;
    SettingsFixture::AnswerDialog(&context, [](QWidget *Dialog) {
        Dialog->findChild<QPushButton *>(QStringLiteral("Cancel"))->click();
    });
    QVERIFY(!dialog.Start(card, cancelledSum));
    QCOMPARE(card, 0);
    QCOMPARE(cancelledSum, 0);
}

void TestCardsSettings::settingsStoredAsTheyChange()
{
    // Seeded before the load, so the check box starts cleared and the page starts unchanged.
    SetConfigValue(QStringLiteral("CardPayEnabled"), QStringLiteral("0"));
    m_page->LoadSettings();
    auto *enabled = m_page->findChild<QCheckBox *>(QStringLiteral("chCardPayEnabled"));
    QVERIFY(!enabled->isChecked());
    QVERIFY(!m_page->Changed());
    // Stored at once: the payment dialog reads the switch when it opens.
    enabled->click();
    // Each click writes the switch to the configuration at once, before any save.
    QCOMPARE(GetConfigValue(QStringLiteral("CardPayEnabled")), QStringLiteral("1"));
    enabled->click();
    QCOMPARE(GetConfigValue(QStringLiteral("CardPayEnabled")), QStringLiteral("0"));
    // The start sum is also written at once and marks the page changed; saving clears the flag and
    // keeps the stored 250.
    SettingsFixture::Retype(m_page->findChild<Numeric *>(QStringLiteral("tDefaultCardStartSum"))->TextBox(),
                            QStringLiteral("250"));
    QCOMPARE(GetConfigValue(QStringLiteral("DefaultCardStartSum")), QStringLiteral("250"));
    QVERIFY(m_page->Changed());
    QVERIFY(m_page->ValidateAndSave());
    QVERIFY(!m_page->Changed());
    QCOMPARE(GetConfigValue(QStringLiteral("DefaultCardStartSum")), QStringLiteral("250"));
    QVERIFY(RenderControl(m_page.get(), QStringLiteral("CardsSettingsFrame")));
}

QTEST_MAIN(TestCardsSettings)
#include "tst_cardssettings.moc"
