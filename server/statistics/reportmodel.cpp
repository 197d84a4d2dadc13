/*
 * Keeps report rows compactly and sorts them on a worker thread. AddRows stores cells as packed
 * numbers or interned text indexes and keeps the new rows hidden until ShowWaiting reveals them.
 * m_order maps shown rows to stored rows once a sort is taken. Sort copies one column and the text
 * table, then runs SortedOrder in a QThread and queues TakeSort back to the model's thread.
 * m_generation, raised by Clear and by each Sort, makes TakeSort drop any result that is no longer
 * wanted.
 */
#include "statistics/reportmodel.h"

#include "controls/inputhelpers.h"
#include "core/widgets/guihelpers.h"
#include "generalhelpers.h"

#include <QCollator>
#include <QThread>

#include <algorithm>
#include <numeric>

namespace
{
using Cell = ReportModel::Cell;

bool IsDate(Cell Value)
{
    return ReportCell::IsDate(Value);
}

// The order of a column's cells (given in the shown order) by their texts; ties keep their order.
// CellText gives a cell's text.
template <typename TextOf>
std::vector<quint32> SortedOrder(const std::vector<Cell> &Cells, const TextOf &CellText, bool Descending)
{
    QCollator collator(InputHelpers::DisplayLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each distinct text is keyed once; texts that collate alike share their rank.
    std::vector<Cell> used;
    for (const Cell cell : Cells) {
        if (!IsDate(cell)) {
            used.push_back(cell);
        }
    }
    // Cells are sorted and deduplicated by their stored value, so a text repeated across many
    // rows, which has one interned index, gets one collation key.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<std::pair<QCollatorSortKey, Cell>> keyed;
    keyed.reserve(used.size());
    for (const Cell cell : used) {
        keyed.emplace_back(collator.sortKey(CellText(cell)), cell);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QHash<Cell, quint32> ranks;
    quint32 rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        // The rank grows only where neighbouring keys differ. With case-insensitive collation, the
        // distinct cells "abc" and "ABC" share rank 0, and "abd" then gets rank 1.
        if (i > 0 && keyed[i - 1].first.compare(keyed[i].first) != 0) {
            ++rank;
        }
        ranks.insert(keyed[i].second, rank);
    }
    // Two dates compare by their packed values, and two texts by their ranks. A date against a
    // text falls back to collating their texts at each comparison.
    const auto compare = [&](Cell a, Cell b) -> int {
        if (IsDate(a) && IsDate(b)) {
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        if (!IsDate(a) && !IsDate(b)) {
            const quint32 ra = ranks.value(a);
            const quint32 rb = ranks.value(b);
            return ra < rb ? -1 : (ra > rb ? 1 : 0);
        }
        return collator.compare(CellText(a), CellText(b));
    };
    std::vector<quint32> order(Cells.size());
    std::iota(order.begin(), order.end(), 0U);
    // The positions are stable-sorted, and descending flips the comparison instead of reversing
    // the result, so equal cells keep their shown order either way.
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int result = compare(Cells[a], Cells[b]);
        return Descending ? result > 0 : result < 0;
    });
    return order;
}

QString TextOfCell(Cell Value, const QStringList &Texts)
{
    // Packed values unpack to their text; any other value is an index into Texts.
    return ReportCell::IsPackedValue(Value) ? ReportCell::Unpack(Value) : Texts.at(qsizetype(Value));
}
} // namespace

ReportModel::ReportModel(const QList<Column> &Columns, const Marks &Images, QObject *Parent)
    : QAbstractTableModel(Parent)
    , m_columns(Columns)
    , m_marks(Images)
    , m_width(int(Columns.size()))
{
}

ReportModel::~ReportModel()
{
    // The sorters are owned here, and a QThread must not be destroyed while it runs, so each one
    // is waited for first.
    for (const auto &sorter : m_sorters) {
        sorter->wait();
    }
}

int ReportModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : m_shown;
}

int ReportModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : m_width;
}

QVariant ReportModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (Role) {
    case Qt::DisplayRole:
        return Text(Index.row(), Index.column());
    case Qt::TextAlignmentRole:
        return m_columns.at(Index.column()).Right ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The key is given only for the first column, and only for rows with a nonzero code.
    case ItemKeyRole: {
        const qint32 code = Code(Index.row());
        return Index.column() == 0 && code != 0 ? QVariant(MakeItemKey(code)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= m_width) {
        return {};
    }
    switch (Role) {
    case Qt::DisplayRole:
        return m_columns.at(Section).Caption;
    case Qt::DecorationRole:
        if (Section != m_sortColumn) {
            return m_marks.None;
        }
        return m_descending ? m_marks.Descending : m_marks.Ascending;
    case Qt::TextAlignmentRole:
        return m_columns.at(Section).Right ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

void ReportModel::Clear()
{
    // The generation is raised before the reset, so a sort finishing later finds it stale and is
    // dropped.
    ++m_generation;
    beginResetModel();
    // Swapped out, not cleared: a year's rows give their memory back.
    m_cells.Release();
    m_codes.Release();
    std::vector<quint32>().swap(m_order);
    m_shown = 0;
    m_texts.clear();
    m_textIndex.clear();
    m_sharedTexts.clear();
    m_emptyText = -1;
    endResetModel();
    // The header is signalled only when a column was marked.
    if (m_sortColumn >= 0) {
        m_sortColumn = -1;
        emit headerDataChanged(Qt::Horizontal, 0, m_width - 1);
    }
    // Finished sorter threads are freed; running ones stay owned until a later reap or the
    // destructor.
    ReapSorters();
}

void ReportModel::AddRows(const ReportBatch &Batch)
{
    const auto rows = size_t(Batch.RowCount());
    // Room for the whole batch is reserved once, not grown cell by cell.
    m_cells.ReserveFor(m_cells.size() + rows * size_t(m_width));
    m_codes.ReserveFor(m_codes.size() + rows);
    for (qsizetype row = 0; row < Batch.RowCount(); ++row) {
        for (int column = 0; column < m_width; ++column) {
            Cell number = 0;
            // CellAt answers a text to intern, or null with number filled with the packed value.
            const QString *text = Batch.CellAt(row, column, number);
            m_cells.push_back(text != nullptr ? Intern(*text) : number);
        }
        m_codes.push_back(Batch.Code(row));
    }
    // Updates are applied after the batch's rows are stored, because an update may target a row of
    // this same batch.
    for (const CellUpdate &update : Batch.Updates()) {
        UpdateCell(update.Row, update.Column, update.Value);
    }
}

void ReportModel::ShowWaiting()
{
    const auto stored = int(m_codes.size());
    if (stored == m_shown) {
        return;
    }
    beginInsertRows(QModelIndex(), m_shown, stored - 1);
    // After a sort has been taken, new rows are appended to m_order in added order, so they show
    // after the sorted ones. Without a sort, m_order stays empty, which means added order.
    if (!m_order.empty()) {
        for (int row = m_shown; row < stored; ++row) {
            m_order.push_back(quint32(row));
        }
    }
    m_shown = stored;
    endInsertRows();
}

qsizetype ReportModel::WaitingCount() const
{
    return qsizetype(m_codes.size()) - m_shown;
}

void ReportModel::UpdateCell(qsizetype Row, int Column, const ReportCell &Value)
{
    // Row is in added order; rows not yet stored and unknown columns are ignored.
    if (Row < 0 || size_t(Row) >= m_codes.size() || Column < 0 || Column >= m_width) {
        return;
    }
    m_cells[size_t(Row) * size_t(m_width) + size_t(Column)] = Intern(Value);
    // A row not yet shown needs no signal: ShowWaiting will insert it with its new value.
    if (Row >= m_shown) {
        return;
    }
    // Where a sorted row is shown is not kept: the column is repainted.
    const int first = m_order.empty() ? int(Row) : 0;
    const int last = m_order.empty() ? int(Row) : rowCount() - 1;
    emit dataChanged(index(first, Column), index(last, Column), {Qt::DisplayRole});
}

QString ReportModel::Text(int Row, int Column) const
{
    if (Row < 0 || Row >= rowCount() || Column < 0 || Column >= m_width) {
        return {};
    }
    return CellText(m_cells[size_t(StorageRow(Row)) * size_t(m_width) + size_t(Column)]);
}

qint32 ReportModel::Code(int Row) const
{
    return Row >= 0 && Row < rowCount() ? m_codes[size_t(StorageRow(Row))] : 0;
}

bool ReportModel::IsSorting() const
{
    return std::any_of(m_sorters.begin(), m_sorters.end(), [](const auto &sorter) { return !sorter->isFinished(); });
}

void ReportModel::Sort(int Column, bool Descending)
{
    if (Column < 0 || Column >= m_width) {
        return;
    }
    // Each call raises the generation, so only the latest sort's result is taken.
    const quint64 generation = ++m_generation;
    m_sortColumn = Column;
    m_descending = Descending;
    emit headerDataChanged(Qt::Horizontal, 0, m_width - 1);
    std::vector<Cell> cells;
    // Only shown rows are copied, in shown order, so the result's positions are shown positions.
    cells.reserve(size_t(m_shown));
    for (int row = 0; row < rowCount(); ++row) {
        cells.push_back(m_cells[size_t(StorageRow(row)) * size_t(m_width) + size_t(Column)]);
    }
    ReapSorters();
    // The thread gets its own copy of the texts, since AddRows may append to m_texts while it
    // runs.
    const QStringList texts = m_texts;
    auto *sorter = QThread::create([this, generation, cells = std::move(cells), texts, Descending] {
        const auto textOf = [&texts](Cell Value) {
            return TextOfCell(Value, texts);
        };
        std::vector<quint32> order = SortedOrder(cells, textOf, Descending);
        const auto sorted = qsizetype(cells.size());
        QMetaObject::invokeMethod(
            this,
            [this, generation, sorted, order = std::move(order)] { TakeSort(generation, sorted, order); },
            Qt::QueuedConnection);
    });
    m_sorters.emplace_back(sorter);
    sorter->start(QThread::LowPriority);
}

void ReportModel::TakeSort(quint64 Generation, qsizetype SortedRows, const std::vector<quint32> &Order)
{
    ReapSorters();
    if (Generation != m_generation) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows added while the sort ran stay after the sorted ones, as added rows do.
    std::vector<quint32> shown(static_cast<size_t>(m_shown));
    for (size_t row = 0; row < shown.size(); ++row) {
        // Suppose m_shown is 5, SortedRows is 3 and Order is {2,0,1}. Shown rows 0 to 2 then take
        // former shown rows 2, 0 and 1, and rows 3 and 4 stay in place. Each is turned into a
        // stored row through the old m_order, so the new order builds on the previous one.
        const size_t from = row < size_t(SortedRows) ? Order[row] : row;
        shown[row] = quint32(StorageRow(int(from)));
    }
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        // This inverts the new order, from stored row to new shown row, so each persistent index
        // can follow its row.
        std::vector<int> whereShown(shown.size());
        for (size_t row = 0; row < shown.size(); ++row) {
            whereShown[shown[row]] = int(row);
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &old : persistent) {
            moved << index(whereShown[size_t(StorageRow(old.row()))], old.column());
        }
        changePersistentIndexList(persistent, moved);
    }
    // The order is swapped in only between the two layout signals, as views require.
    m_order = std::move(shown);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit Sorted();
}

void ReportModel::ReapSorters()
{
    std::erase_if(m_sorters, [](const auto &sorter) { return sorter->isFinished(); });
}

ReportModel::Cell ReportModel::Intern(const ReportCell &Value)
{
    // Packed values are kept as they are; only texts are interned.
    return Value.IsPacked() ? Value.Value() : Intern(Value.TextValue());
}

ReportModel::Cell ReportModel::Intern(const QString &Text)
{
    Cell packed = 0;
    // A text that ReportCell can pack becomes a number and takes no entry in the text table.
    if (ReportCell::Pack(Text, packed)) {
        return packed;
    }
    // A text the loader hands out again and again (a computer's number, a rate's name) is one
    // shared string: found by where its characters lie, it is not hashed again. The characters
    // cannot change or go while a copy is kept here.
    // An empty cell (a service without a comment) is common and needs no hash.
    if (Text.isEmpty() && m_emptyText >= 0) {
        return Cell(m_emptyText);
    }
    const SharedText where{Text.constData(), Text.size()};
    const auto shared = m_sharedTexts.constFind(where);
    if (shared != m_sharedTexts.constEnd()) {
        return shared->second;
    }
    // Otherwise the text is looked up by content; a new text is appended and indexed, and the
    // empty text's index is remembered.
    const auto found = m_textIndex.constFind(Text);
    quint32 index = 0;
    if (found != m_textIndex.constEnd()) {
        index = found.value();
    } else {
        index = quint32(m_texts.size());
        m_texts << Text;
        m_textIndex.insert(Text, index);
        if (Text.isEmpty()) {
            m_emptyText = index;
        }
    }
    // Bounded: a loader may also share a string per record (a reserve's nickname); those start the
    // cache afresh rather than grow it with the rows.
    constexpr qsizetype MaxSharedTexts = 256;
    // Only strings that share their characters with another copy are cached by address, and the
    // empty text is left to m_emptyText. Past 256 entries the whole cache is dropped at once.
    if (!Text.isDetached() && !Text.isEmpty()) {
        if (m_sharedTexts.size() >= MaxSharedTexts) {
            m_sharedTexts.clear();
        }
        m_sharedTexts.insert(where, {Text, index});
    }
    return index;
}

QString ReportModel::CellText(Cell Value) const
{
    return TextOfCell(Value, m_texts);
}

ReportModel::RowsCopy ReportModel::CopyRows() const
{
    // The rows are copied in shown order together with the whole text table, so the copy reads the
    // same whatever the model does next.
    RowsCopy copy;
    copy.m_width = m_width;
    copy.m_texts = m_texts;
    copy.m_cells.reserve(size_t(rowCount()) * size_t(m_width));
    for (int row = 0; row < rowCount(); ++row) {
        const Cell *first = m_cells.begin() + size_t(StorageRow(row)) * size_t(m_width);
        copy.m_cells.insert(copy.m_cells.end(), first, first + m_width);
    }
    return copy;
}

qsizetype ReportModel::RowsCopy::Count() const
{
    // A zero width gives no rows instead of a division by zero.
    return m_width > 0 ? qsizetype(m_cells.size() / size_t(m_width)) : 0;
}

QStringList ReportModel::RowsCopy::Row(qsizetype Index) const
{
    QStringList cells;
    cells.reserve(m_width);
    for (int column = 0; column < m_width; ++column) {
        cells << TextOfCell(m_cells[size_t(Index) * size_t(m_width) + size_t(column)], m_texts);
    }
    return cells;
}

int ReportModel::StorageRow(int Row) const
{
    // An empty order means shown rows are stored rows.
    return m_order.empty() ? Row : int(m_order[size_t(Row)]);
}
