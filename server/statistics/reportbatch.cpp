/*
 * Keeps one load step's rows in flat arrays: a code per row, cells row after row at one width,
 * texts apart, and queued updates. StartRow and Put fill them, CellAt reads them back, and Clear
 * empties them.
 */
#include "statistics/reportbatch.h"

void ReportBatch::StartRow(qint32 Code, int Width)
{
    if (m_codes.empty()) {
        // The first row after a Clear sets the width; the flat index in CellAt depends on every
        // row having it.
        m_width = Width;
    }
    Q_ASSERT(Width == m_width);
    m_codes.push_back(Code);
}

void ReportBatch::Put(ReportCell Value)
{
    if (Value.IsPacked()) {
        m_cells.push_back(Value.Value());
        return;
    }
    // A text is stored as its index in m_texts, a small number with no flag bit, which
    // IsPackedValue tells apart from a packed value.
    m_cells.push_back(ReportCell::Packed(m_texts.size()));
    m_texts.push_back(std::move(Value).TextValue());
}

void ReportBatch::UpdateCell(qsizetype Row, int Column, ReportCell Value)
{
    m_updates.push_back({Row, Column, std::move(Value)});
}

void ReportBatch::Clear()
{
    m_codes.clear();
    m_cells.clear();
    m_texts.clear();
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

const QString *ReportBatch::CellAt(qsizetype Row, int Column, ReportCell::Packed &Number) const
{
    static const QString none;
    if (Column >= m_width) {
        return &none;
    }
    // With width 3, row 2, column 1 reads cell 7.
    const ReportCell::Packed cell = m_cells[size_t(Row) * size_t(m_width) + size_t(Column)];
    if (ReportCell::IsPackedValue(cell)) {
        Number = cell;
        return nullptr;
    }
    return &m_texts[size_t(cell)];
}

QString ReportBatch::CellText(qsizetype Row, int Column) const
{
    ReportCell::Packed number = 0;
    const QString *text = CellAt(Row, Column, number);
    return text != nullptr ? *text : ReportCell::Unpack(number);
}

const std::vector<CellUpdate> &ReportBatch::Updates() const
{
    return m_updates;
}
