#pragma once

#include "statistics/reportcell.h"

#include <utility>
#include <vector>

// A new value for a cell of a row handed out before (a seance's sum grows with its payments).
struct CellUpdate final
{
    qsizetype Row = 0;
    int Column = 0;
    ReportCell Value;
};

// What one step of a load adds to the list: rows, each its record's code (0 for none) and its cells,
// and new values for cells of rows handed out before. The cells are kept as the list keeps them, one
// number each after the other: a packed date or sum, or the index of its text among the batch's
// texts. Cleared, the batch keeps its room for the next step's rows.
class ReportBatch final
{
public:
    // Every row of a batch has the width of its first.
    template <typename... Cells>
    void AddRow(qint32 Code, Cells &&...Values)
    {
        StartRow(Code, int(sizeof...(Values)));
        (Put(ReportCell(std::forward<Cells>(Values))), ...);
    }

    void UpdateCell(qsizetype Row, int Column, ReportCell Value);
    // No rows and no updates, the room kept.
    void Clear();

    qsizetype RowCount() const;
    // The cells of a row.
    int Width() const;
    qint32 Code(qsizetype Row) const;
    // The text of the cell at Column of the Row-th row, or null for a packed cell, whose number
    // goes to Number; an empty text past the row's cells.
    const QString *CellAt(qsizetype Row, int Column, ReportCell::Packed &Number) const;
    // The text the cell shows.
    QString CellText(qsizetype Row, int Column) const;
    const std::vector<CellUpdate> &Updates() const;

private:
    void StartRow(qint32 Code, int Width);
    void Put(ReportCell Value);

    int m_width = 0;
    std::vector<qint32> m_codes;
    std::vector<ReportCell::Packed> m_cells;
    std::vector<QString> m_texts;
    std::vector<CellUpdate> m_updates;
};
