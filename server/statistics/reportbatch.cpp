#include "statistics/reportbatch.h"

#include <utility>

void ReportBatch::AddRow(qint32 Code, std::initializer_list<ReportCell> Cells)
{
    if (m_codes.empty()) {
        m_width = int(Cells.size());
    }
    Q_ASSERT(int(Cells.size()) == m_width);
    m_codes.push_back(Code);
    auto cell = Cells.begin();
    for (int column = 0; column < m_width; ++column) {
        m_cells.push_back(cell != Cells.end() ? *cell++ : ReportCell());
    }
}

void ReportBatch::UpdateCell(qsizetype Row, int Column, ReportCell Value)
{
    m_updates.push_back({Row, Column, std::move(Value)});
}

void ReportBatch::Clear()
{
    m_codes.clear();
    m_cells.clear();
    m_updates.clear();
}

qsizetype ReportBatch::RowCount() const
{
    return qsizetype(m_codes.size());
}

int ReportBatch::Width() const
{
    return m_width;
}

qint32 ReportBatch::Code(qsizetype Row) const
{
    return m_codes[size_t(Row)];
}

const ReportCell &ReportBatch::Cell(qsizetype Row, int Column) const
{
    static const ReportCell none;
    return Column < m_width ? m_cells[size_t(Row) * size_t(m_width) + size_t(Column)] : none;
}

const std::vector<CellUpdate> &ReportBatch::Updates() const
{
    return m_updates;
}
