/*
 * Builds one report widget: a ReportModel with a ReportListView over it and a TotalsBar below,
 * with column widths set before the stored layout is loaded. A load runs Clear, then AddBatch for
 * each step, while ShowRows decides when the added rows become visible and the footer changes.
 * ListedCodes and RowsToExport read the rows shown.
 */
#include "statistics/reportcontainer.h"

#include "controls/sortedlistview.h"
#include "core/widgets/registryserilize.h"
#include "core/widgets/twips.h"
#include "statistics/reportlistview.h"
#include "statistics/reportmodel.h"
#include "statistics/totalsbar.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <memory>

namespace
{
// The room around a cell's text.
constexpr int CellRoom = 16;
// Rows are shown once the waiting ones are this share of those shown (1 / divisor).
constexpr qsizetype ShownShareDivisor = 4;

QList<ReportModel::Column> ModelColumns(const QList<ReportContainer::Column> &Columns)
{
    QList<ReportModel::Column> columns;
    for (const ReportContainer::Column &column : Columns) {
        columns << ReportModel::Column{column.Caption, column.Right};
    }
    return columns;
}
} // namespace

ReportContainer::ReportContainer(ReportKind Kind,
                                 const QString &ListName,
                                 const QList<Column> &Columns,
                                 QWidget *Parent)
    : QWidget(Parent)
    , m_kind(Kind)
    , m_listName(ListName)
    , m_model(new ReportModel(ModelColumns(Columns),
                              {SortedListView::MarkImage(SortedListView::SortedAscending),
                               SortedListView::MarkImage(SortedListView::SortedDescending),
                               SortedListView::MarkImage(SortedListView::NotSorted)},
                              this))
    , m_list(new ReportListView(m_model, this))
    , m_footer(new TotalsBar(Kind, this))
{
    m_list->setObjectName(ListName);
    // A column is at least as wide as its caption; one of the default width holds a date and time.
    const int dateWidth = m_list->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + CellRoom;
    for (int i = 0; i < Columns.size(); ++i) {
        const int designed = Columns.at(i).WidthTwips > 0 ? Twips::ToPixels(Columns.at(i).WidthTwips) : dateWidth;
        // The header's size hint keeps a caption from being cut when the designed width is
        // smaller.
        m_list->setColumnWidth(i, qMax(designed, m_list->header()->sectionSizeHint(i)));
    }
    // Loaded after the defaults are set, so whatever it restores takes their place.
    RegistrySerilize::LoadListViewLayout(m_list, m_listName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_footer);
}

void ReportContainer::StoreLayout() const
{
    RegistrySerilize::SaveListViewLayout(m_list, m_listName);
}

void ReportContainer::Clear()
{
    m_model->Clear();
    m_footer->SetTotals(ReportTotals());
}

void ReportContainer::AddBatch(const ReportBatch &Batch)
{
    m_model->AddRows(Batch);
}

void ReportContainer::ShowRows(const ReportTotals &Totals, bool Complete)
{
    // With 1000 rows shown, 250 waiting rows are shown and 249 keep waiting; with none shown, any
    // call shows at once, so the first batch appears immediately.
    if (Complete || m_model->WaitingCount() * ShownShareDivisor >= m_model->rowCount()) {
        m_model->ShowWaiting();
        m_footer->SetTotals(Totals);
    }
}

qsizetype ReportContainer::RowCount() const
{
    return m_model->rowCount();
}

QList<qint32> ReportContainer::ListedCodes() const
{
    QList<qint32> codes;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->Code(row) != 0) {
            // Rows with code 0 have no record and are left out.
            codes << m_model->Code(row);
        }
    }
    return codes;
}

ExportRows ReportContainer::RowsToExport() const
{
    // The copy is shared with the lambda, so it lives as long as the ExportRows, and later changes
    // to the list do not reach the export.
    auto copy = std::make_shared<const ReportModel::RowsCopy>(m_model->CopyRows());
    return {copy->Count(), [copy](qsizetype Row) {
                return copy->Row(Row);
            }};
}
