#pragma once

#include "statistics/growingarray.h"
#include "statistics/reportbatch.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QThread;

// The rows of a report list, compact: a date-time or sum cell is kept as its number, every other
// text once however many cells show it, and a row's key as its record code; cells are formatted when
// shown. Sorting by a column's text runs off the window's thread on a copy of that column and the
// new order is swapped in at once, so that a year of rows sorts while the window keeps answering.
class ReportModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Cell = ReportCell::Packed;

    // A copy of the rows as shown when it was taken, their cells kept compact, apart from the
    // loads, sorts and clears that follow: an export reads it a slice at a time.
    class RowsCopy final
    {
    public:
        qsizetype Count() const;
        // The texts of a row's cells.
        QStringList Row(qsizetype Index) const;

    private:
        friend class ReportModel;

        int m_width = 0;
        std::vector<Cell> m_cells;
        QStringList m_texts;
    };

    // A column: caption and right alignment.
    struct Column
    {
        QString Caption;
        bool Right = false;
    };

    // The header marks of the sorted column.
    struct Marks
    {
        QIcon Ascending;
        QIcon Descending;
        QIcon None;
    };

    ReportModel(const QList<Column> &Columns, const Marks &Images, QObject *Parent = nullptr);
    // Waits for the sorts still running.
    ~ReportModel() override;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // No rows, no mark; a sort still running is dropped.
    void Clear();
    // Keeps the batch's rows after the others, not shown yet, and takes its new cell values.
    void AddRows(const ReportBatch &Batch);
    // Shows the rows kept and not shown: the view lays out all its rows again at each call.
    void ShowWaiting();
    // The rows kept and not shown.
    qsizetype WaitingCount() const;
    // A new value for a cell of the row that was AddRows' Row-th (in the order rows were added).
    void UpdateCell(qsizetype Row, int Column, const ReportCell &Value);
    // The text of a cell of a row as shown.
    QString Text(int Row, int Column) const;
    // The record code of a row as shown; 0 for a row without a key.
    qint32 Code(int Row) const;
    RowsCopy CopyRows() const;

    // Sorts by the column's texts, case-insensitively in the display locale, the ties keeping their
    // order; the header marks the column at once, the rows follow when the sort is done.
    void Sort(int Column, bool Descending);
    bool IsSorting() const;

signals:
    // A sort's order was swapped in.
    void Sorted();

private:
    Cell Intern(const ReportCell &Value);
    Cell Intern(const QString &Text);
    QString CellText(Cell Value) const;
    int StorageRow(int Row) const;
    void TakeSort(quint64 Generation, qsizetype SortedRows, const std::vector<quint32> &Order);
    void ReapSorters();

    QList<Column> m_columns;
    Marks m_marks;
    int m_width;
    // Row-major, in the order rows were added.
    GrowingArray<Cell> m_cells;
    GrowingArray<qint32> m_codes;
    // The rows shown: the first ones added.
    int m_shown = 0;
    // The shown order (shown row to added row); empty while it is the added order.
    std::vector<quint32> m_order;
    QStringList m_texts;
    QHash<QString, quint32> m_textIndex;
    // The index of the empty text; -1 before it is kept.
    qint64 m_emptyText = -1;
    // The texts interned from strings shared with their maker, by where their characters lie.
    using SharedText = std::pair<const QChar *, qsizetype>;
    QHash<SharedText, std::pair<QString, quint32>> m_sharedTexts;
    int m_sortColumn = -1;
    bool m_descending = false;
    quint64 m_generation = 0;
    std::vector<std::unique_ptr<QThread>> m_sorters;
};
