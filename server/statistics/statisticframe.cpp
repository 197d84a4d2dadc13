/*
 * Builds the statistics page: a filter bar, a tab strip with a tab for each report and the
 * occupancy chart after Seances, a stacked page for each tab, and a progress bar. Changing the tab
 * or applying a filter stops any load and starts one for the current tab. The load runs in steps
 * from a zero-interval single-shot timer, so the event loop keeps running between steps. An export
 * started from a footer runs in steps on its own timer, alongside any load, and shares the
 * progress bar, which shows the load's progress while a load runs. Deleting night reserves sets
 * m_changed, which ValidateAndSave reports once as SeancesChanged.
 */
#include "statistics/statisticframe.h"

#include "clock.h"
#include "core/dbvalues.h"
#include "core/errorbox.h"
#include "core/widgets/messagebox.h"
#include "core/widgets/twips.h"
#include "generalhelpers.h"
#include "statistics/exportjob.h"
#include "statistics/nightreservesdeletion.h"
#include "statistics/occupancychart.h"
#include "statistics/occupancyloader.h"
#include "statistics/reportcontainer.h"
#include "statistics/reportexport.h"
#include "statistics/reportindexes.h"
#include "statistics/reportloaders.h"
#include "statistics/statisticfilter.h"
#include "statistics/totalsbar.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace
{
constexpr qint32 RightColumnTwips = 1000;
constexpr qint32 CommentTwips = 3000;
constexpr qint32 InformationTwips = 5000;
// Around the report containers, as the tab strip's inside.
constexpr qint32 PageMarginTwips = 120;
// A load's progress fraction is scaled to this range: 0.25 shows 250.
constexpr int ProgressSteps = 1000;
// How often a load shows its progress and the rows it read: four times a second moves them on
// smoothly, and each repaint of a list costs as much as thousands of its rows' reading.
constexpr qint64 ShowEveryMs = 250;
constexpr int ProgressWidthPixels = 160;
const QString AttentionTitle = QStringLiteral("Внимание!");

// A report list of the page and what it is made of.
struct ContainerPage
{
    ReportKind Kind;
    QString Caption;
    QString ToolTip;
    QString Image;
    QString FrameName;
    QString ListName;
    QString FooterName;
    QList<ReportContainer::Column> Columns;
};

// CurrentKind casts the tab index to ReportKind, so the order of these pages, with Chart added
// after Seances, must follow ReportKind's numbering.
QList<ContainerPage> ContainerPages()
{
    using Column = ReportContainer::Column;
    // These columns are shared by several reports.
    const Column computer{QStringLiteral("Компьютер"), RightColumnTwips, true};
    const Column sum{QStringLiteral("Сумма"), RightColumnTwips, true};
    const Column dateTime{QStringLiteral("Дата/время")};
    return {
        {ReportKind::Seances,
         QStringLiteral("Сеансы"),
         QStringLiteral("Опись сеансов за период"),
         QStringLiteral("Seances"),
         QStringLiteral("SeancesFrame"),
         QStringLiteral("SeancesListView"),
         QStringLiteral("StatisticBottom"),
         {Column{QStringLiteral("Время начала")},
          Column{QStringLiteral("Время окончания")},
          Column{QStringLiteral("Длительность"), RightColumnTwips, true},
          computer,
          Column{QStringLiteral("Рабочий стол")},
          Column{QStringLiteral("Тариф")},
          sum,
          Column{QStringLiteral("Входящий трафик (Мб)"), RightColumnTwips, true},
          Column{QStringLiteral("Исходящий трафик (Мб)"), RightColumnTwips, true}}},
        {ReportKind::NightReserves,
         QStringLiteral("Резервы ночей"),
         QStringLiteral("Опись резервирований ночей"),
         QStringLiteral("NightReserves"),
         QStringLiteral("NightReservesFrame"),
         QStringLiteral("NightReservesList"),
         QStringLiteral("NightReservesBottom"),
         {Column{QStringLiteral("Дата/время резерва")},
          Column{QStringLiteral("Дата ночи")},
          computer,
          Column{QStringLiteral("Псевдоним")},
          Column{QStringLiteral("Рабочий стол")},
          Column{QStringLiteral("Тариф")},
          Column{QStringLiteral("Оплата/Резерв")},
          sum}},
        {ReportKind::CardPays,
         QStringLiteral("Пополнения карточек"),
         QStringLiteral("Опись пополнений баланса карточек за период"),
         QStringLiteral("Cards"),
         QStringLiteral("CardPaysFrame"),
         QStringLiteral("CardPaysList"),
         QStringLiteral("CardPaysBottom"),
         {dateTime,
          Column{QStringLiteral("Штрихкод")},
          Column{QStringLiteral("Псевдоним владельца")},
          Column{QStringLiteral("Фамилия владельца")},
          sum}},
        {ReportKind::Services,
         QStringLiteral("Оказанные услуги"),
         QStringLiteral("Опись оказанных дополнительных услуг"),
         QStringLiteral("Services"),
         QStringLiteral("ServicesFrame"),
         QStringLiteral("ServicesListView"),
         QStringLiteral("ServicesBottom"),
         {dateTime,
          Column{QStringLiteral("Наименование")},
          Column{QStringLiteral("К-во единиц"), RightColumnTwips, true},
          sum,
          Column{QStringLiteral("Комментарий"), CommentTwips, false}}},
        {ReportKind::Internet,
         QStringLiteral("Интернет"),
         QStringLiteral("Детализация доступа в интернет"),
         QStringLiteral("Internet"),
         QStringLiteral("InternetFrame"),
         QStringLiteral("InternetListView"),
         QStringLiteral("InternetBottom"),
         {dateTime, computer, Column{QStringLiteral("Ссылка")}}},
        {ReportKind::History,
         QStringLiteral("История"),
         QStringLiteral("История сеансов"),
         QStringLiteral("History"),
         QStringLiteral("HistoryFrame"),
         QStringLiteral("HistoryListView"),
         QStringLiteral("HistoryBottom"),
         {dateTime, computer, Column{QStringLiteral("Информация"), InformationTwips, false}}},
    };
}

QIcon TabImage(const QString &Key)
{
    static const QHash<QString, QStyle::StandardPixmap> images = {
        {QStringLiteral("Seances"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("Chart"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("NightReserves"), QStyle::SP_DialogNoButton},
        {QStringLiteral("Cards"), QStyle::SP_DriveFDIcon},
        {QStringLiteral("Services"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("Internet"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("History"), QStyle::SP_FileDialogContentsView},
    };
    // An unknown key gets the plain file icon of the current style.
    return QApplication::style()->standardIcon(images.value(Key, QStyle::SP_FileIcon));
}
} // namespace

// The hourglass over the program while a report loads or an export is written.
struct StatisticFrame::BusyCursor
{
    BusyCursor()
    {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }

    ~BusyCursor()
    {
        QApplication::restoreOverrideCursor();
    }

    // Copying is deleted so that each push is matched by exactly one pop.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

StatisticFrame::StatisticFrame(QWidget *Parent)
    : QWidget(Parent)
    , m_filterBar(new StatisticFilter(this))
    , m_tabs(new QTabBar(this))
    , m_progress(new QProgressBar(this))
    , m_pages(new QStackedWidget(this))
    , m_chart(new OccupancyChart(m_pages))
    , m_exportFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
    , m_openDocument([](const QString &Path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(Path)); })
{
    m_filterBar->setObjectName(QStringLiteral("StatisticFilter"));
    m_tabs->setObjectName(QStringLiteral("StatisticTab"));
    m_progress->setObjectName(QStringLiteral("LoadProgress"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->setFixedWidth(ProgressWidthPixels);
    m_progress->setTextVisible(false);
    // The bar is shown only while a load or an export runs.
    m_progress->hide();
    m_chart->setObjectName(QStringLiteral("Chart"));
    // The date fields are read period by period.
    EnsureReportIndexes();

    const QList<ContainerPage> pages = ContainerPages();
    for (const ContainerPage &page : pages) {
        auto *container = new ReportContainer(page.Kind, page.ListName, page.Columns, m_pages);
        container->setObjectName(page.FrameName);
        container->Footer()->setObjectName(page.FooterName);
        m_containers.insert(page.Kind, container);
        const ReportKind kind = page.Kind;
        // The kind is captured by value, so each footer exports its own report.
        connect(container->Footer(), &TotalsBar::ExportClick, this, [this, kind] { ExportReport(kind); });
        if (kind == ReportKind::Seances) {
            AddTab(kind, page.Caption, page.ToolTip, page.Image, container);
            // Chart goes right after Seances, so tab and page indexes stay matched with
            // ReportKind.
            AddTab(ReportKind::Chart,
                   QStringLiteral("График"),
                   QStringLiteral("График занятости компьютеров за период"),
                   QStringLiteral("Chart"),
                   m_chart);
        } else {
            AddTab(kind, page.Caption, page.ToolTip, page.Image, container);
        }
    }
    connect(Container(ReportKind::NightReserves)->Footer(),
            &TotalsBar::DeleteClick,
            this,
            &StatisticFrame::DeleteListedNightReserves);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(m_progress);
    layout->addLayout(tabRow);
    auto *pageFrame = new QVBoxLayout;
    const int margin = Twips::ToPixels(PageMarginTwips);
    pageFrame->setContentsMargins(margin, margin, margin, margin);
    pageFrame->addWidget(m_pages);
    layout->addLayout(pageFrame, 1);

    // A single-shot timer with interval 0 runs the next step after the events already queued, and
    // is started again only while the load goes on.
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &StatisticFrame::LoadStep);
    m_exportTimer.setSingleShot(true);
    m_exportTimer.setInterval(0);
    connect(&m_exportTimer, &QTimer::timeout, this, &StatisticFrame::ExportStep);
    // These are connected after the tabs are added, and AddTab blocks the tab signals, so building
    // the page starts no load.
    connect(m_tabs, &QTabBar::currentChanged, this, &StatisticFrame::SwitchTab);
    connect(m_filterBar, &StatisticFilter::FilterApplied, this, &StatisticFrame::FilterApplied);
}

StatisticFrame::~StatisticFrame()
{
    // Stopping clears the timer and m_present, whose closure points into the load and a container,
    // before the members are destroyed.
    StopLoad();
}

void StatisticFrame::AddTab(ReportKind Kind,
                            const QString &Caption,
                            const QString &ToolTip,
                            const QString &Image,
                            QWidget *Page)
{
    // Adding the first tab changes the current index, which would call SwitchTab before the tab's
    // page is added.
    const QSignalBlocker blocker(m_tabs);
    const int index = m_tabs->addTab(TabImage(Image), Caption);
    m_tabs->setTabToolTip(index, ToolTip);
    m_tabs->setTabData(index, ReportKey(Kind));
    m_pages->addWidget(Page);
}

bool StatisticFrame::Changed()
{
    return m_changed;
}

void StatisticFrame::LoadSettings()
{
    m_filterBar->Init(m_initialized);
    if (!m_initialized) {
        const QDateTime now = Clock::Now();
        // On the first call the filter defaults to the bounds of the current day; later calls keep
        // the applied filter.
        m_filter.DateFrom = GetDayBound(now, false);
        m_filter.DateTo = GetDayBound(now, true);
        m_initialized = true;
    }
    // Starts the load of the current tab.
    SwitchTab();
}

bool StatisticFrame::ValidateAndSave()
{
    if (m_changed) {
        // The flag is cleared before the signal, so each change is reported once.
        m_changed = false;
        emit SeancesChanged();
    }
    return true;
}

void StatisticFrame::StoreLayout()
{
    for (const ReportContainer *container : std::as_const(m_containers)) {
        container->StoreLayout();
    }
}

QWidget *StatisticFrame::Widget()
{
    return this;
}

QString StatisticFrame::GetFilterCaption(bool WithComputer, bool WithPayType, bool WithDesktop) const
{
    return ::GetFilterCaption(m_filter, WithComputer, WithPayType, WithDesktop);
}

ReportKind StatisticFrame::CurrentKind() const
{
    // qMax turns the -1 of "no current tab" into the first kind.
    return static_cast<ReportKind>(qMax(m_tabs->currentIndex(), 0));
}

ReportContainer *StatisticFrame::Container(ReportKind Kind) const
{
    return m_containers.value(Kind);
}

bool StatisticFrame::IsLoading() const
{
    return m_load != nullptr;
}

bool StatisticFrame::IsExporting() const
{
    return m_export != nullptr;
}

void StatisticFrame::SetExportFolder(const QString &Folder)
{
    m_exportFolder = Folder;
}

void StatisticFrame::SetDocumentOpener(std::function<bool(const QString &Path)> Opener)
{
    m_openDocument = std::move(Opener);
}

void StatisticFrame::SwitchTab()
{
    const ReportKind kind = CurrentKind();
    // Tabs and pages are added in pairs, so the page index equals the tab index.
    m_pages->setCurrentIndex(m_tabs->currentIndex());
    m_filterBar->SetModeEnable(m_tabs->tabData(m_tabs->currentIndex()).toString());
    StartLoad(kind);
}

void StatisticFrame::FilterApplied(ReportFilter Applied)
{
    m_filter = Applied;
    SwitchTab();
}

void StatisticFrame::StopLoad()
{
    // The timer is stopped first so that no step runs on a load that is gone. m_present is cleared
    // with the load because its closure points into it.
    m_stepTimer.stop();
    m_load.reset();
    m_present = nullptr;
    m_busy.reset();
    // The bar stays visible while an export is running.
    m_progress->setVisible(m_export != nullptr);
    EnableActions();
}

void StatisticFrame::EnableActions()
{
    for (auto it = m_containers.cbegin(); it != m_containers.cend(); ++it) {
        // A load disables only its own footer's actions; a running export disables all of them.
        const bool loading = m_load && it.key() == CurrentKind();
        it.value()->Footer()->SetActionsEnabled(!m_export && !loading);
    }
}

void StatisticFrame::StartLoad(ReportKind Kind)
{
    StopLoad();
    // Without a set filter the previous load is stopped and nothing loads.
    if (!m_filter.IsSet()) {
        return;
    }
    if (Kind == ReportKind::Chart) {
        auto load = std::make_unique<OccupancyLoader>(m_filter);
        m_present = [this, chart = load.get()](bool Ok, bool Done, bool Due) {
            // The chart is updated only when the load finished without error. The presenter
            // returns Due, so progress is shown on schedule.
            if (Ok && Done) {
                m_chart->SetData(chart->Result().Counts(), chart->Result().Labels());
            }
            return Due;
        };
        m_load = std::move(load);
    } else {
        ReportContainer *container = Container(Kind);
        // The footer goes with the rows: a load that fails shows the totals of what it listed.
        container->Clear();
        container->Footer()->SetActionsEnabled(false);
        auto load = MakeReportLoader(Kind, m_filter);
        // Each step's rows go to the list at once, so that one batch's room serves every step.
        // The first rows are shown as soon as there are any, the others when due.
        m_present = [container, list = load.get()](bool Ok, bool Done, bool Due) {
            ReportBatch batch = list->TakeBatch();
            // The first non-empty batch of an empty list is shown at once, even when not due.
            const bool first = container->RowCount() == 0 && batch.RowCount() > 0;
            container->AddBatch(batch);
            list->GiveBack(std::move(batch));
            if (!Due && !first) {
                return false;
            }
            // The second argument marks the final showing, either when the load failed or when it
            // is done.
            container->ShowRows(list->Totals(), !Ok || Done);
            return true;
        };
        m_load = std::move(load);
    }
    m_busy = std::make_unique<BusyCursor>();
    m_progress->setValue(0);
    m_progress->show();
    m_sinceShown.start();
    // The first step runs once control returns to the event loop.
    m_stepTimer.start();
}

void StatisticFrame::LoadStep()
{
    if (!m_load) {
        return;
    }
    QString err;
    const bool ok = m_load->Step(err);
    const bool done = m_load->Done();
    // Showing repaints the list, its totals and the progress, which costs more than a small
    // report's step: the steps are shown at most every ShowEveryMs.
    const bool due = !ok || done || m_sinceShown.elapsed() >= ShowEveryMs;
    // Progress is updated only when the presenter actually showed, and the timer for the next
    // showing restarts from there.
    if (m_present(ok, done, due)) {
        m_progress->setValue(static_cast<int>(m_load->Progress() * ProgressSteps));
        m_sinceShown.start();
    }
    if (!ok || done) {
        // EndLoad stops the load before any error box, so the box's event loop runs no further
        // steps.
        EndLoad(err);
        return;
    }
    m_stepTimer.start();
}

void StatisticFrame::EndLoad(const QString &ErrString)
{
    StopLoad();
    if (!ErrString.isEmpty()) {
        ShowError(ErrString);
    }
}

void StatisticFrame::DeleteListedNightReserves()
{
    // Only the reserves listed now are deleted. An empty list asks nothing.
    const QList<qint32> codes = Container(ReportKind::NightReserves)->ListedCodes();
    if (codes.isEmpty()) {
        return;
    }
    if (MessageBox::Question(this,
                             AttentionTitle,
                             QStringLiteral("Удалить все резервы ночей, добавленные ")
                                 + GetFilterCaption(true, true, true) + QLatin1Char('?'),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No)
        != QMessageBox::Yes) {
        return;
    }
    QString err;
    // A false result with an empty reason shows no box.
    if (DeleteNightReserves(codes, err)) {
        m_changed = true;
        emit Modified();
    } else if (!err.isEmpty()) {
        ShowError(err);
    }
    // The night reserves list is reloaded whether or not the deletion succeeded.
    StartLoad(ReportKind::NightReserves);
}

void StatisticFrame::ExportReport(ReportKind Kind)
{
    ReportContainer *container = Container(Kind);
    // Only one export runs at a time, and an empty list has nothing to export.
    if (m_export || !container || container->RowCount() == 0) {
        return;
    }
    if (MessageBox::Question(this, AttentionTitle, ExportQuestion(Kind)) != QMessageBox::Yes) {
        return;
    }
    // The question's own event loop may have started an export or a load meanwhile.
    if (m_export || container->RowCount() == 0) {
        return;
    }
    // The job is given the container's rows and totals at this moment, the current filter, the
    // folder and the time.
    m_export = std::make_unique<ExportJob>(
        ExportContent{Kind, m_filter, container->RowsToExport(), container->Footer()->Totals()},
        m_exportFolder,
        ExportTitle(Kind),
        Clock::Now());
    m_exportKind = Kind;
    m_exportBusy = std::make_unique<BusyCursor>();
    EnableActions();
    // While a load runs, the bar keeps showing the load's progress.
    if (!m_load) {
        m_progress->setValue(0);
        m_progress->show();
    }
    m_exportTimer.start();
}

void StatisticFrame::ExportStep()
{
    if (!m_export) {
        return;
    }
    QString err;
    const bool ok = m_export->Step(err);
    // A load shows its own progress meanwhile.
    if (!m_load) {
        m_progress->setValue(static_cast<int>(m_export->Progress() * ProgressSteps));
        m_progress->show();
    }
    // The export ends when a step fails or when it is done.
    if (ok && !m_export->Done()) {
        m_exportTimer.start();
        return;
    }
    EndExport(ok, err);
}

void StatisticFrame::EndExport(bool Ok, const QString &ErrString)
{
    // Done with before any box: its event loop may start the next export.
    const QString path = m_export->Path();
    const ReportKind kind = m_exportKind;
    // The path and kind are saved first because the job is released here.
    m_export.reset();
    m_exportBusy.reset();
    if (!m_load) {
        m_progress->hide();
    }
    EnableActions();
    if (!Ok) {
        ShowError(ExportErrorText(kind) + ErrString);
        return;
    }
    // When the file cannot be opened, a box tells the user where it was saved.
    if (!m_openDocument(path)) {
        MessageBox::Information(this,
                                AttentionTitle,
                                QStringLiteral("Документ сохранён в файле '") + QDir::toNativeSeparators(path)
                                    + QStringLiteral("'."));
    }
}
