#pragma once

#include "statistics/reportcell.h"

#include <initializer_list>
#include <vector>

// A new value for a cell of a row handed out before (a seance's sum grows with its payments).
struct CellUpdate final
{
    qsizetype Row = 0;
    int Column = 0;
    ReportCell Value;
};

// What one step of a load adds to the list: rows, each its record's code (0 for none) and its cells,
// kept one after the other rather than a list a row, and new values for cells of rows handed out
// before. Cleared, it keeps its room for the next step's rows.
class ReportBatch final
{
public:
    // Every row of a batch has the width of its first.
    void AddRow(qint32 Code, std::initializer_list<ReportCell> Cells);
    void UpdateCell(qsizetype Row, int Column, ReportCell Value);
    // No rows and no updates, the room kept.
    void Clear();

    qsizetype RowCount() const;
    // The cells of a row.
    int Width() const;
    qint32 Code(qsizetype Row) const;
    // The cell at Column of the Row-th row; an empty text past the row's cells.
    const ReportCell &Cell(qsizetype Row, int Column) const;
    const std::vector<CellUpdate> &Updates() const;

private:
    int m_width = 0;
    std::vector<qint32> m_codes;
    std::vector<ReportCell> m_cells;
    std::vector<CellUpdate> m_updates;
};
