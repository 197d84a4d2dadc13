/*
 * Drives the statistics frame against a database that is started fresh for each test, under a
 * clock fixed at Now, so that lists, footers and file names can be compared with exact strings.
 * Each test fills the database through ReportData and then works the frame through three helpers:
 * Load runs the first load from settings, Apply emits a filter from the filter bar, and Show
 * switches tabs. Each helper waits until IsLoading turns false. Message box answers are queued
 * with PrepareAnswer before the click that raises the box, and the boxes shown are read back with
 * TakeRecords; one test instead presses Return on the box itself. The last test drives the same
 * frame inside the main window with its network control.
 */
#include "clock.h"
#include "controls/sortedlistview.h"
#include "core/widgets/messagebox.h"
#include "core/window/mainform.h"
#include "coredatabase.h"
#include "rendercheck.h"
#include "reportdata.h"
#include "socketctl.h"
#include "statistics/occupancychart.h"
#include "statistics/periodrows.h"
#include "statistics/reportcontainer.h"
#include "statistics/reportmodel.h"
#include "statistics/statisticfilter.h"
#include "statistics/statisticframe.h"
#include "statistics/totalsbar.h"
#include "testnetwork.h"
#include "textdates.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
// Every test's clock reads this moment. It lies on the day AddDay fills, and the export's file
// name "Сеансы 2026-12-05 14-03-27.odt" is taken from it.
const QDateTime Now = DateValue::Make(2026, 12, 5, 14, 3, 27);

// Takes the column 0 text of each export row, in list order. For the seances this is the start
// time, as in "05/12/2026 10:00:00".
QStringList FirstColumn(const ReportContainer *Container)
{
    QStringList cells;
    const ExportRows rows = Container->RowsToExport();
    for (qsizetype row = 0; row < rows.Count(); ++row) {
        cells << rows.Row(row).value(0);
    }
    return cells;
}

// The label named Name must exist in Bar, because findChild returns null otherwise and text() is
// then called on it. The names passed are footer object names such as "Sum" or "SeancesNum".
QString Label(const QWidget *Bar, const char *Name)
{
    return Bar->findChild<QLabel *>(QString::fromLatin1(Name))->text();
}
} // namespace

// The statistics view over a real database: its protocol, the tabs and their loads, the deletion of
// night reserves, the export, and the view under the main window's F5.
class TestStatisticFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLoadShowsToday();
    void deleteListedNightReserves_data();
    void deleteListedNightReserves();
    void failedLoadClearsTheList_data();
    void failedLoadClearsTheList();
    void newLoadReplacesTheRunningOne_data();
    void newLoadReplacesTheRunningOne();
    void failedStepShowsTheRowsTaken();
    void exportWritesADocument();
    void screenshots();
    void windowTab();

private:
    void Show(ReportKind Kind);
    void Apply(const ReportFilter &Filter);
    // The first load, of today.
    void Load();
    QPushButton *Button(ReportKind Kind, const char *Name) const;
    void AddDay();

    // Becomes the per-user configuration folder in initTestCase, so the settings the frame reads
    // and writes stay inside it.
    QTemporaryDir m_config;
    // The folder the export writes into; exportWritesADocument expects it empty until the operator
    // accepts.
    QTemporaryDir m_documents;
    std::unique_ptr<CoreDatabase> m_db;
    std::unique_ptr<ReportData> m_data;
    std::unique_ptr<StatisticFrame> m_view;
    // Id of the night reserve that AddDay creates; it is checked for absence after a deletion.
    qint32 m_reserve = 0;
};

void TestStatisticFrame::initTestCase()
{
    // Set once for the whole run before any frame exists, so every LoadSettings call goes to the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    MessageBox::ServeCoreBoxes();
}

void TestStatisticFrame::init()
{
    // Set before anything below is built, so the frame's "today" and the file stamps come from the
    // fixed moment.
    Clock::SetNow(Now);
    m_db = std::make_unique<CoreDatabase>();
    QString err;
    // On failure the reason left in err is printed with the failed check.
    QVERIFY2(m_db->StartAsProgram(err), qPrintable(err));
    m_data = std::make_unique<ReportData>(*m_db);
    m_data->AddClub();
    m_view = std::make_unique<StatisticFrame>();
    // Exports land in the temporary folder rather than the user's documents.
    m_view->SetExportFolder(m_documents.path());
    m_view->resize(1100, 600);
    m_view->show();
    // Clicks, key presses and renders need the window to be on screen, so the test does not start
    // before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestStatisticFrame::cleanup()
{
    // Teardown runs in the reverse order of init. The records of boxes a test left behind are
    // dropped so the next test starts with none.
    m_view.reset();
    MessageBox::TakeRecords();
    m_data.reset();
    m_db.reset();
    // A null QDateTime clears the fixed moment.
    Clock::SetNow(QDateTime());
}

// A seance of 180 roubles, one of 105, a night reserve of computer 3 paid today by card, a card
// top-up, a service, an access and a history line, all on 05/12/2026.
void TestStatisticFrame::AddDay()
{
    const qint32 card = m_data->AddCard(QStringLiteral("1001"), QStringLiteral("Лис"), QStringLiteral("Иванов"));
    // At(5, 10) and At(5, 10, 30) are 10:00 and 10:30 on the 5th. The three payments below (100
    // and 50 in cash, 30 by card) make this seance's 180.
    const qint32 seance = m_data->AddSeance(m_data->Computer(1), ReportData::At(5, 10), ReportData::At(5, 10, 30));
    m_data->Pay(seance, ReportData::At(5, 10), 100);
    m_data->Pay(seance, ReportData::At(5, 10, 10), 50);
    m_data->Pay(seance, ReportData::At(5, 10, 20), 30, card);
    // The second seance runs from 10:15 to 12:00 and is paid 105 at once. Together with the first
    // this gives 285 in all, 255 in cash, and 30 + 105 = 135 minutes, which shows as 02:15.
    m_data->Pay(m_data->AddSeance(m_data->Computer(2), ReportData::At(5, 10, 15), ReportData::At(5, 12)),
                ReportData::At(5, 10, 15),
                105);
    // The reserve of computer 3 is for 00:00 on the 6th. The payment below links it by id with no
    // seance (0); this payment is the fifth SeancePays row, and deleting the reserve removes it.
    m_reserve = m_db->AddReserve(m_data->Computer(3), m_data->Desktop(), m_data->Rate(), ReportData::At(6, 0), true);
    m_data->Pay(0, ReportData::At(5, 9), 400, card, m_reserve);
    m_data->TopUp(card, ReportData::At(5, 9, 30), 1000);
    m_data->Sell(m_data->AddServiceType(QStringLiteral("Чай"), Currency(25)),
                 2,
                 ReportData::At(5, 11),
                 QStringLiteral("с лимоном"));
    m_data->Access(m_data->Computer(1), ReportData::At(5, 10, 5), QStringLiteral("http://example.org/news"));
    m_data->AddHistory(ReportData::At(5, 10), 1, QStringLiteral("Начат сеанс на 30 минут, сумма 180 руб."));
}

void TestStatisticFrame::Show(ReportKind Kind)
{
    // The tab index equals the ReportKind value. Switching tabs can start that tab's load, so the
    // wait follows.
    m_view->Tabs()->setCurrentIndex(static_cast<int>(Kind));
    QTRY_VERIFY(!m_view->IsLoading());
}

void TestStatisticFrame::Apply(const ReportFilter &Filter)
{
    // Emits the signal the filter bar sends when the operator applies a filter, without going
    // through its widgets.
    emit m_view->FilterBar()->FilterApplied(Filter);
    QTRY_VERIFY(!m_view->IsLoading());
}

void TestStatisticFrame::Load()
{
    // LoadSettings only starts the load, which runs on from the event loop; the wait lets it
    // finish.
    m_view->LoadSettings();
    QTRY_VERIFY(!m_view->IsLoading());
}

QPushButton *TestStatisticFrame::Button(ReportKind Kind, const char *Name) const
{
    // Footer buttons are found by object name, such as "DeleteBtn" or "ExportWordBtn".
    return m_view->Container(Kind)->Footer()->findChild<QPushButton *>(QString::fromLatin1(Name));
}

void TestStatisticFrame::firstLoadShowsToday()
{
    AddDay();
    // Nothing is read before the view is first shown.
    Show(ReportKind::Seances);
    QCOMPARE(m_view->Container(ReportKind::Seances)->RowCount(), 0);
    QVERIFY(!m_view->Filter().IsSet());
    m_view->LoadSettings();
    // The load has started but not finished when LoadSettings returns.
    QVERIFY(m_view->IsLoading());
    QTRY_VERIFY(!m_view->IsLoading());
    // With no filter saved, the first load takes the fixed day as both its first and last day.
    QCOMPARE(m_view->Filter(), ReportData::Days(5, 5));
    const ReportContainer *seances = m_view->Container(ReportKind::Seances);
    QCOMPARE(FirstColumn(seances),
             QStringList({QStringLiteral("05/12/2026 10:00:00"), QStringLiteral("05/12/2026 10:15:00")}));
    QCOMPARE(Label(seances->Footer(), "SeancesNum"), QStringLiteral("2"));
    QCOMPARE(Label(seances->Footer(), "Sum"), QStringLiteral("285,00"));
    QCOMPARE(Label(seances->Footer(), "Duration"), QStringLiteral("02:15"));

    // The operator applies the first days of the month; a later load keeps them.
    ReportFilter days = ReportData::Days(1, 5);
    days.PayType = ReportFilter::CashPays;
    Apply(days);
    // Cash only gives 100 + 50 + 105 = 255; the 30 paid by card drops out.
    QCOMPARE(Label(seances->Footer(), "Sum"), QStringLiteral("255,00"));
    Load();
    // A later LoadSettings keeps the applied filter rather than going back to today.
    QCOMPARE(m_view->Filter(), days);
    QCOMPARE(Label(seances->Footer(), "Sum"), QStringLiteral("255,00"));
}

void TestStatisticFrame::deleteListedNightReserves_data()
{
    QTest::addColumn<bool>("yes");
    // The question's own default answers: a real box and the Return key.
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("yes") << true << false;
    QTest::newRow("no") << false << false;
    QTest::newRow("Return is no") << false << true;
}

void TestStatisticFrame::deleteListedNightReserves()
{
    QFETCH(bool, yes);
    QFETCH(bool, byReturn);
    // Modified should fire once on a deletion; SeancesChanged should fire only when the change is
    // saved.
    QSignalSpy modified(m_view.get(), &StatisticFrame::Modified);
    QSignalSpy seancesChanged(m_view.get(), &StatisticFrame::SeancesChanged);
    Load();
    Show(ReportKind::NightReserves);
    QPushButton *button = Button(ReportKind::NightReserves, "DeleteBtn");
    // An empty list asks nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    AddDay();
    // The question names the filter that lists the reserve.
    ReportFilter filter = ReportData::Days(5, 5);
    filter.Computer = 3;
    filter.PayType = ReportFilter::CardPays;
    filter.Desktop = m_data->Desktop();
    Apply(filter);
    QCOMPARE(m_view->Container(ReportKind::NightReserves)->RowCount(), 1);
    // Stays No unless the Return path reads the box's default button. So in every row the question
    // must refuse by default.
    QMessageBox::StandardButton chosen = QMessageBox::No;
    if (byReturn) {
        // A zero-delay timer runs inside the box's own event loop, after the click below has
        // opened it.
        QTimer::singleShot(0, this, [&chosen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            chosen = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
    } else {
        // Queues the answer the next question gets.
        MessageBox::PrepareAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(chosen, QMessageBox::No);
    const QList<MessageBox::Record> boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Icon, QMessageBox::Question);
    QCOMPARE(boxes.first().Text,
             QStringLiteral("Удалить все резервы ночей, добавленные 05/12/2026 по компьютеру №3, оплаченные по "
                            "карточкам, по рабочему столу 'Игры'?"));
    // An accepted deletion reloads the list; waiting lets the reload finish before the counts are
    // read.
    QTRY_VERIFY(!m_view->IsLoading());
    QCOMPARE(m_db->Record(QStringLiteral("NightReserves"), m_reserve) == nullptr, yes);
    // Five payments exist before: three for the first seance, one for the second, and the
    // reserve's 400. Deleting the reserve takes its payment with it.
    QCOMPARE(m_db->All(QStringLiteral("SeancePays"))->Count(), yes ? 4 : 5);
    QCOMPARE(m_view->Changed(), yes);
    QCOMPARE(modified.count(), yes ? 1 : 0);
    QCOMPARE(m_view->Container(ReportKind::NightReserves)->RowCount(), yes ? 0 : 1);
    // Saved twice. On a deletion the first save emits SeancesChanged and clears Changed; the
    // second finds nothing pending, so the counts stay at 1 or 0.
    QVERIFY(m_view->ValidateAndSave());
    QVERIFY(m_view->ValidateAndSave());
    QCOMPARE(seancesChanged.count(), yes ? 1 : 0);
    QVERIFY(!m_view->Changed());
}

void TestStatisticFrame::failedLoadClearsTheList_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QString>("droppedTable");
    QTest::addColumn<qint32>("computer");
    QTest::addColumn<QString>("countLabel");
    QTest::addColumn<QString>("text");
    // An empty droppedTable drops nothing, and computer 0 sets no computer. An empty text skips
    // the message check, because the dropped table gives a database message that is not pinned
    // here.
    QTest::newRow("seances, table gone") << ReportKind::Seances << QStringLiteral("SeancePays") << 0
                                         << QStringLiteral("SeancesNum") << QString();
    QTest::newRow("internet, computer missing") << ReportKind::Internet << QString() << 7 << QStringLiteral("URLsNum")
                                                << QStringLiteral("Компьютер №7 не найден!");
}

void TestStatisticFrame::failedLoadClearsTheList()
{
    QFETCH(ReportKind, kind);
    QFETCH(QString, droppedTable);
    QFETCH(qint32, computer);
    QFETCH(QString, countLabel);
    QFETCH(QString, text);
    AddDay();
    Load();
    Show(kind);
    const TotalsBar *footer = m_view->Container(kind)->Footer();
    // The list and footer are filled before the failure, so their emptying below can only come
    // from it.
    QVERIFY(m_view->Container(kind)->RowCount() > 0);
    QVERIFY(footer->Totals().Count > 0);
    if (!droppedTable.isEmpty()) {
        QVERIFY(m_db->Execute(QStringLiteral("DROP TABLE ") + droppedTable));
    }
    ReportFilter filter = ReportData::Days(5, 5);
    filter.Computer = computer;
    // The Ok answer is for the critical box that the failed load shows.
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    Apply(filter);
    const QList<MessageBox::Record> boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
    if (!text.isEmpty()) {
        QCOMPARE(boxes.first().Text, text);
    }
    QCOMPARE(m_view->Container(kind)->RowCount(), 0);
    QCOMPARE(footer->findChild<QLabel *>(countLabel)->text(), QStringLiteral("0"));
    // After the failure the totals equal a default-constructed ReportTotals.
    QCOMPARE(footer->Totals(), ReportTotals());
    if (kind == ReportKind::Seances) {
        QCOMPARE(Label(footer, "Sum"), QStringLiteral("0,00"));
    }
}

void TestStatisticFrame::newLoadReplacesTheRunningOne_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<int>("rowsPerDay");
    QTest::addColumn<QString>("count");
    // History lists rows from its first step; the seances only once their payments are read, a
    // step later. Either load takes steps after its first rows.
    QTest::newRow("history") << ReportKind::History << 80 << QStringLiteral("HistoryNum");
    QTest::newRow("seances") << ReportKind::Seances << 40 << QStringLiteral("SeancesNum");
}

void TestStatisticFrame::newLoadReplacesTheRunningOne()
{
    QFETCH(ReportKind, kind);
    QFETCH(int, rowsPerDay);
    QFETCH(QString, count);
    // Two months of rows: the load takes many steps.
    constexpr int Days = 60;
    // At 80 rows a day the rows are 1080 s apart, 4800 in all; at 40 a day they are 2160 s apart,
    // 2400 in all.
    const qint64 spacing = 24 * 3600 / rowsPerDay;
    QString err;
    Rollstrake::Transaction transaction;
    // All rows are written inside one transaction and committed before the view loads any of them.
    QVERIFY2(transaction.Begin(err), qPrintable(err));
    for (int row = 0; row < Days * rowsPerDay; ++row) {
        // Rows start at midnight on 1 October. Row 2 × rowsPerDay falls at 00:00 on the 3rd, which
        // is the first row the replacing filter expects.
        const QDateTime moment = DateValue::Make(2026, 10, 1).addSecs(row * spacing);
        if (kind == ReportKind::History) {
            m_data->AddHistory(moment, 1, QString::number(row));
        } else {
            m_data->Pay(m_data->AddSeance(m_data->Computer(1), moment, moment.addSecs(spacing)), moment, 10);
        }
    }
    QVERIFY2(transaction.Commit(err), qPrintable(err));
    Load();
    Show(kind);

    // The first rows are shown while the load goes on, and the window answers between the steps:
    // a new filter given then replaces the load.
    ReportContainer *list = m_view->Container(kind);
    qsizetype firstShown = 0;
    bool replacedWhileLoading = false;
    // Ends the connection and the queued call with the test.
    QObject watch;
    // Reacts only to the first rows shown. It records how many there were and queues the new
    // filter, so the filter is emitted from the event loop between load steps rather than inside
    // the insertion.
    connect(list->Rows(), &QAbstractItemModel::rowsInserted, &watch, [&] {
        if (firstShown > 0) {
            return;
        }
        firstShown = list->RowCount();
        QMetaObject::invokeMethod(
            &watch,
            [&] {
                // Records whether the two-month load was still running when the new filter
                // arrived.
                replacedWhileLoading = m_view->IsLoading();
                // A single day in October. Its rowsPerDay rows replace the two months.
                emit m_view->FilterBar()->FilterApplied(ReportData::Days(3, 3, 10));
            },
            Qt::QueuedConnection);
    });
    ReportFilter months;
    months.DateFrom = DateValue::Make(2026, 10, 1);
    // 1 October to 29 November inclusive is 60 days, so the filter covers every row added.
    months.DateTo = DateValue::Make(2026, 11, 29, 23, 59, 59);
    emit m_view->FilterBar()->FilterApplied(months);
    QVERIFY(m_view->IsLoading());
    QVERIFY(m_view->Progress()->isVisible());
    // Stops waiting once the queued call has run, or once the load has ended without it; the next
    // two checks tell which happened.
    QTRY_VERIFY(replacedWhileLoading || (firstShown > 0 && !m_view->IsLoading()));
    // The first rows shown must be a strict part of the total, proving they appeared while the
    // load went on.
    QVERIFY(firstShown > 0 && firstShown < Days * rowsPerDay);
    QVERIFY(replacedWhileLoading);
    QTRY_VERIFY(!m_view->IsLoading());
    QCOMPARE(list->RowCount(), rowsPerDay);
    QCOMPARE(FirstColumn(list).first(), QStringLiteral("03/10/2026 00:00:00"));
    QCOMPARE(Label(list->Footer(), count.toLatin1().constData()), QString::number(rowsPerDay));
    // The progress bar shown during the load is hidden again once the replacing load ends.
    QVERIFY(!m_view->Progress()->isVisible());
}

// The table goes away while a long load runs, with rows taken and not shown yet: they are shown
// with their totals when the next step fails, and the failure is told once.
void TestStatisticFrame::failedStepShowsTheRowsTaken()
{
    // Three steps of rows at one a minute from midnight on 1 October, all inside the two-month
    // filter below.
    constexpr int Lines = 3 * PeriodRows::StepRows;
    QString err;
    Rollstrake::Transaction transaction;
    QVERIFY2(transaction.Begin(err), qPrintable(err));
    for (int line = 0; line < Lines; ++line) {
        m_data->AddHistory(DateValue::Make(2026, 10, 1).addSecs(line * 60LL), 1, QString::number(line));
    }
    QVERIFY2(transaction.Commit(err), qPrintable(err));
    Load();
    Show(ReportKind::History);
    ReportContainer *list = m_view->Container(ReportKind::History);
    // Once a step's rows wait to be shown (or, on a slow machine, were shown as due), the table goes.
    qsizetype taken = 0;
    QTimer watch;
    // A zero interval polls once per event loop turn while the load runs.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, &watch, [&] {
        // Waiting rows have been read from the database but are not yet in the list. The second
        // condition covers a machine that showed two steps before the timer got a turn.
        if (list->Rows()->WaitingCount() > 0 || list->RowCount() >= 2 * PeriodRows::StepRows) {
            watch.stop();
            // These are the rows that must appear once the next step fails.
            taken = list->RowCount() + list->Rows()->WaitingCount();
            QVERIFY(m_db->Execute(QStringLiteral("DROP TABLE History")));
        }
    });
    watch.start();
    ReportFilter months;
    months.DateFrom = DateValue::Make(2026, 10, 1);
    months.DateTo = DateValue::Make(2026, 11, 29, 23, 59, 59);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    Apply(months);
    const QList<MessageBox::Record> boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
    // At least one step and fewer than all three steps were taken, so a later step did fail.
    QVERIFY(taken >= PeriodRows::StepRows && taken < Lines);
    QCOMPARE(list->RowCount(), taken);
    // The footer's count follows the rows kept, not the rows asked for.
    QCOMPARE(list->Footer()->Totals().Count, qint64(list->RowCount()));
    QCOMPARE(Label(list->Footer(), "HistoryNum"), QString::number(list->RowCount()));
    // The shown rows are an unbroken run from the start: row n - 1 is n - 1 minutes after midnight
    // on 1 October.
    QCOMPARE(FirstColumn(list).last(),
             DateToString(months.DateFrom.addSecs((list->RowCount() - 1) * 60LL), true, QStringLiteral("/")));
}

void TestStatisticFrame::exportWritesADocument()
{
    QStringList opened;
    // Records the path and reports that nothing opened it, which makes the frame tell the operator
    // where the file is.
    m_view->SetDocumentOpener([&opened](const QString &Path) {
        opened << Path;
        return false;
    });
    Load();
    QPushButton *button = Button(ReportKind::Seances, "ExportWordBtn");
    // An empty list asks nothing and writes nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    AddDay();
    Apply(ReportData::Days(5, 5));
    // The export question is refused, so no file appears in the folder.
    MessageBox::PrepareAnswer(QMessageBox::No);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QDir(m_documents.path()).isEmpty());
    // Two answers are queued in order: Yes for the question, then Ok for the box that gives the
    // file's place.
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    QTest::mouseClick(button, Qt::LeftButton);
    // Written slice by slice with the progress shown, the buttons held meanwhile.
    QVERIFY(m_view->IsExporting());
    QVERIFY(m_view->Progress()->isVisible());
    QVERIFY(!button->isEnabled());
    // Another day applied meanwhile empties and loads the list again: the export keeps its rows.
    emit m_view->FilterBar()->FilterApplied(ReportData::Days(6, 6));
    // Both the export and the reload of the 6th must end; the export finishes from the rows it
    // took before the reload emptied the list.
    QTRY_VERIFY(!m_view->IsExporting() && !m_view->IsLoading());
    QVERIFY(!m_view->Progress()->isVisible());
    QVERIFY(button->isEnabled());
    QCOMPARE(m_view->Container(ReportKind::Seances)->RowCount(), 0);
    const QList<MessageBox::Record> boxes = MessageBox::TakeRecords();
    // The three boxes are the refused question, the accepted one, and the box that gives the
    // file's place.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(1).Text, QStringLiteral("Экспортировать отобранную опись сеансов в MS Word?"));
    // The file name is the tab's name and the fixed clock's moment.
    const QString path = QDir(m_documents.path()).filePath(QStringLiteral("Сеансы 2026-12-05 14-03-27.odt"));
    QCOMPARE(opened, QStringList({path}));
    QVERIFY(QFileInfo(path).size() > 0);
    // Nothing could open it: the operator is told where it is.
    QCOMPARE(boxes.at(2).Text, QStringLiteral("Документ сохранён в файле '") + path + QStringLiteral("'."));
    QProcess unzip;
    // An .odt document is a zip archive, and unzip -p prints its content.xml to standard output.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    QVERIFY(unzip.waitForFinished());
    const QString content = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY(content.contains(QStringLiteral("Сеансы за 05/12/2026")));
    // The header row and the day's two seances.
    QCOMPARE(content.count(QStringLiteral("<table:table-row>")), 3);
    // Reloads the day so the Services tab below reads the new sale.
    Apply(ReportData::Days(5, 5));

    // The kopecks of the services reach their footer, whose totals the export writes.
    m_data->Sell(m_data->AddServiceType(QStringLiteral("Вода"), Currency::FromUnits(5000)), 4691, Now, QString());
    Show(ReportKind::Services);
    const TotalsBar *services = m_view->Container(ReportKind::Services)->Footer();
    QCOMPARE(Label(services, "Sum"), QStringLiteral("2\u00A0395,50"));
    QCOMPARE(services->Totals().Sum, Currency::FromUnits(23955000));
}

void TestStatisticFrame::screenshots()
{
    AddDay();
    Load();
    // Each tab's index is its ReportKind value, and its tab data names the rendered image.
    for (int tab = 0; tab < m_view->Tabs()->count(); ++tab) {
        Show(static_cast<ReportKind>(tab));
        QVERIFY(RenderControl(m_view.get(), QStringLiteral("statistics-") + m_view->Tabs()->tabData(tab).toString()));
    }
    // The chart takes the place of the lists: 10:00 to 10:30 on computer 1 and 10:15 to 12:00 on 2.
    Show(ReportKind::Chart);
    QVERIFY(m_view->Chart()->isVisible());
    QVERIFY(!m_view->Container(ReportKind::Seances)->isVisible());
    QCOMPARE(m_view->Chart()->Counts().mid(32, 5), QList<qint32>({0, 1, 2, 2, 1}));
}

void TestStatisticFrame::windowTab()
{
    // The window builds its own StatisticFrame, so the one from init is dropped first.
    m_view.reset();
    AddDay();
    // The computers panel reads the computers through the number cache.
    GetComputerCode(0, true);
    MainForm window;
    window.AddViews();
    // A short answer timeout keeps any wait on the network from holding up the test.
    window.Control()->SetAnswerTimeout(1);
    QVERIFY(window.Load(TestNetwork::FreeServerPort(), QHostAddress(QStringLiteral("127.0.0.1"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // F5 switches the main window to the statistics view, whose first load then runs.
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(window.CurrentKey(), QStringLiteral("StatisticFrame"));
    auto *view = window.findChild<StatisticFrame *>();
    QTRY_VERIFY(!view->IsLoading());
    view->Tabs()->setCurrentIndex(static_cast<int>(ReportKind::NightReserves));
    QTRY_COMPARE(view->Container(ReportKind::NightReserves)->RowCount(), 1);
    MessageBox::PrepareAnswer(QMessageBox::Yes);
    // Called directly rather than through the button; the queued Yes accepts, and the window's
    // apply button becomes enabled.
    view->DeleteListedNightReserves();
    auto *save = window.findChild<QPushButton *>(QStringLiteral("ApplyButton"));
    QVERIFY(save->isEnabled());
    // F10 saves through the window: the apply button turns off and the frame's Changed flag is
    // cleared.
    QTest::keyClick(&window, Qt::Key_F10);
    QVERIFY(!save->isEnabled());
    QVERIFY(!view->Changed());
    // Unloads the window without further questions before it is destroyed.
    window.ForceUnload();
}

QTEST_MAIN(TestStatisticFrame)
#include "tst_statisticframe.moc"
