/*
 * Writes a report into a document through a DocumentWriter. LayoutOf gives each ReportKind's
 * title, headers and options. ReportExporter writes the title and header row in WriteHead, then
 * rows over any number of WriteRows calls, starting a new table with its headers every TableRows
 * rows, then totals and view restoring in WriteTail. Rows come from ExportRows, a count and a
 * row-reading function, so a list snapshot and a plain list serve alike. ExportReport runs the
 * three steps at once; the free functions give each kind's prompt, error prefix and title.
 */
#include "statistics/reportexport.h"

#include "core/suminwords.h"
#include "textdates.h"

namespace
{
// Point sizes of the title and of the table cells.
constexpr int TitlePoints = 14;
constexpr int CellPoints = 10;
// The table's first form: two rows, the rest added cell by cell.
constexpr int FirstRows = 2;
// TableFormat and TableApply go unchanged to TableInsertTable.
constexpr int TableFormat = 0;
constexpr int TableApply = 167;
constexpr int NoSkippedColumn = -1;

// The table's look as the automation's twelve positional values give it.
QVariantList AutoFormatArguments()
{
    return {1, QStringLiteral("37"), 37, 1, 1, 1, 0, 1, 1, 1, 0, 0};
}

// How one report is exported.
struct ExportLayout
{
    QString Title;
    // Adds the filter's computer, payment type and desktop captions after the title.
    bool FilterTexts = false;
    // The headers for all computers, the computer's among them where there is one.
    QStringList Headers;
    // The cell (j of the list's further columns) left out for one computer.
    int ComputerColumn = NoSkippedColumn;
    // WithSum writes the total sum after the table; WithTraffic adds the traffic totals.
    bool WithSum = false;
    bool WithTraffic = false;
    // The last header keeps the paragraph's alignment.
    bool LastHeaderCentred = true;
};

// Chart gets an empty layout: no headers and an empty title.
ExportLayout LayoutOf(ReportKind Kind)
{
    ExportLayout layout;
    layout.Title = ExportTitle(Kind);
    switch (Kind) {
    case ReportKind::Seances:
        layout.FilterTexts = true;
        layout.Headers = {QStringLiteral("Время начала"),
                          QStringLiteral("Время окончания"),
                          QStringLiteral("Длительность"),
                          QStringLiteral("Компьютер"),
                          QStringLiteral("Рабочий стол"),
                          QStringLiteral("Тариф"),
                          QStringLiteral("Сумма"),
                          QStringLiteral("Входящий трафик (Мб)"),
                          QStringLiteral("Исходящий трафик (Мб)")};
        // The computer is both the fourth header and the fourth cell of each row (index 3).
        layout.ComputerColumn = 3;
        layout.WithSum = true;
        layout.WithTraffic = true;
        break;
    case ReportKind::NightReserves:
        layout.FilterTexts = true;
        layout.Headers = {QStringLiteral("Дата/время резерва"),
                          QStringLiteral("Дата ночи"),
                          QStringLiteral("Компьютер"),
                          QStringLiteral("Псевдоним"),
                          QStringLiteral("Рабочий стол"),
                          QStringLiteral("Тариф"),
                          QStringLiteral("Оплата/Резерв"),
                          QStringLiteral("Сумма")};
        layout.ComputerColumn = 2;
        layout.WithSum = true;
        break;
    case ReportKind::CardPays:
        layout.Headers = {QStringLiteral("Дата/Время"),
                          QStringLiteral("Штрихкод"),
                          QStringLiteral("Псевдоним владельца"),
                          QStringLiteral("Фамилия владельца"),
                          QStringLiteral("Сумма")};
        layout.WithSum = true;
        break;
    case ReportKind::Services:
        // The comment is not exported.
        layout.Headers = {QStringLiteral("Дата/Время"),
                          QStringLiteral("Наименование услуги"),
                          QStringLiteral("К-во единиц"),
                          QStringLiteral("Сумма")};
        layout.WithSum = true;
        break;
    case ReportKind::Internet:
        layout.Headers = {QStringLiteral("Дата/Время"), QStringLiteral("Компьютер"), QStringLiteral("Ссылка")};
        layout.ComputerColumn = 1;
        break;
    case ReportKind::History:
        layout.Headers = {QStringLiteral("Дата/Время"), QStringLiteral("Компьютер"), QStringLiteral("Информация")};
        layout.ComputerColumn = 1;
        layout.LastHeaderCentred = false;
        break;
    case ReportKind::Chart:
        break;
    }
    return layout;
}

// The column left out of the rows: the computer's when one computer is filtered.
int SkippedColumn(const ExportLayout &Layout, const ReportFilter &Filter)
{
    // CardPays and Services have no computer column, so they keep every column whatever the
    // filter.
    return Filter.Computer != 0 ? Layout.ComputerColumn : NoSkippedColumn;
}

QString DayText(const QDateTime &Value)
{
    return DateToString(Value, false, QStringLiteral("/"));
}

void WriteTitle(DocumentWriter &Writer, const ExportLayout &Layout, const ReportFilter &Filter)
{
    // A one-day filter names only its start day; otherwise the range from DateFrom to DateTo.
    const QString period = Filter.IsOneDay() ? QString(QStringLiteral(" за ") + DayText(Filter.DateFrom))
                                             : QStringLiteral(" за период с ") + DayText(Filter.DateFrom)
                                                   + QStringLiteral(" по ") + DayText(Filter.DateTo);
    Writer.Insert(Layout.Title + period);
    if (Layout.FilterTexts) {
        Writer.Insert(ComputerCaption(Filter));
        Writer.Insert(PayTypeCaption(Filter));
        Writer.Insert(DesktopCaption(Filter));
    }
    // Ends the title paragraph before the table is inserted.
    Writer.InsertPara();
}

void WriteTotals(DocumentWriter &Writer, const ExportLayout &Layout, const ReportTotals &Totals)
{
    Writer.LineDown(1);
    Writer.LeftPara();
    // The sum in figures and then in words.
    Writer.Insert(QStringLiteral("Итого: ") + FormatSum(Totals.Sum) + QStringLiteral(" руб. ")
                  + SumInWords(Totals.Sum));
    if (Layout.WithTraffic) {
        Writer.InsertPara();
        Writer.Insert(QStringLiteral("Входящий трафик: ") + FormatSum(Totals.Download) + QStringLiteral(" Мб. "));
        Writer.InsertPara();
        Writer.Insert(QStringLiteral("Исходящий трафик: ") + FormatSum(Totals.Upload) + QStringLiteral(" Мб. "));
    }
}
} // namespace

QString ExportQuestion(ReportKind Kind)
{
    // Chart gets an empty string.
    switch (Kind) {
    case ReportKind::Seances:
        return QStringLiteral("Экспортировать отобранную опись сеансов в MS Word?");
    case ReportKind::NightReserves:
        return QStringLiteral("Экспортировать отобранную опись резервов ночей в MS Word?");
    case ReportKind::CardPays:
        return QStringLiteral("Экспортировать отобранную опись пополнений балансов карточек в MS Word?");
    case ReportKind::Services:
        return QStringLiteral("Экспортировать отобранную опись оказанных услуг в MS Word?");
    case ReportKind::Internet:
        return QStringLiteral("Экспортировать отобранную детализацию доступа в интернет в MS Word?");
    case ReportKind::History:
        return QStringLiteral("Экспортировать отобранную историю сеансов в MS Word?");
    case ReportKind::Chart:
        break;
    }
    return {};
}

QString ExportErrorText(ReportKind Kind)
{
    // Each prefix ends with a colon and a space for the reason to follow.
    switch (Kind) {
    case ReportKind::Seances:
        return QStringLiteral("Ошибка экспорта описи сеансов в MS Word: ");
    case ReportKind::NightReserves:
        return QStringLiteral("Ошибка экспорта описи резервов ночи в MS Word: ");
    case ReportKind::CardPays:
        return QStringLiteral("Ошибка экспорта описи пополнений балансов карточек в MS Word: ");
    case ReportKind::Services:
        return QStringLiteral("Ошибка экспорта описи оказанных услуг в MS Word: ");
    case ReportKind::Internet:
        return QStringLiteral("Ошибка экспорта детализации доступа в интернет в MS Word: ");
    case ReportKind::History:
        return QStringLiteral("Ошибка экспорта истории сеансов в MS Word: ");
    case ReportKind::Chart:
        break;
    }
    return {};
}

QString ExportTitle(ReportKind Kind)
{
    switch (Kind) {
    case ReportKind::Seances:
        return QStringLiteral("Сеансы");
    case ReportKind::NightReserves:
        return QStringLiteral("Резервы ночей");
    case ReportKind::CardPays:
        return QStringLiteral("Пополнения балансов карточек");
    case ReportKind::Services:
        return QStringLiteral("Оказанные услуги");
    case ReportKind::Internet:
        return QStringLiteral("Детализация доступа в интернет");
    case ReportKind::History:
        return QStringLiteral("История сеансов");
    case ReportKind::Chart:
        break;
    }
    return {};
}

ExportRows::ExportRows(QList<QStringList> Rows)
    : m_count(Rows.size())
    , m_rowAt([rows = std::move(Rows)](qsizetype Row) { return rows.at(Row); })
{
}

ExportRows::ExportRows(qsizetype Count, std::function<QStringList(qsizetype Row)> RowAt)
    : m_count(Count)
    , m_rowAt(std::move(RowAt))
{
}

qsizetype ExportRows::Count() const
{
    return m_count;
}

QStringList ExportRows::Row(qsizetype Index) const
{
    return m_rowAt(Index);
}

ReportExporter::ReportExporter(DocumentWriter &Writer, ExportContent Content)
    : m_writer(Writer)
    , m_content(std::move(Content))
{
}

qsizetype ReportExporter::RowsWritten() const
{
    // m_next counts the rows written so far and is where the next WriteRows call continues.
    return m_next;
}

qsizetype ReportExporter::RowCount() const
{
    return m_content.Rows.Count();
}

void ReportExporter::WriteHead()
{
    const ExportLayout layout = LayoutOf(m_content.Kind);
    // A new document, with the application shown and then minimized while writing; WriteTail
    // restores it.
    m_writer.FileNew();
    m_writer.AppShow();
    m_writer.AppMinimize();
    m_writer.ScreenUpdating();
    m_writer.CenterPara();
    m_writer.Bold(1);
    m_writer.Underline(0);
    m_writer.FontSize(TitlePoints);
    WriteTitle(m_writer, layout, m_content.Filter);
    // The header row follows the title at once; rows begin with WriteRows.
    WriteTable();
}

void ReportExporter::WriteTable()
{
    const ExportLayout layout = LayoutOf(m_content.Kind);
    QStringList headers = layout.Headers;
    const int skipped = SkippedColumn(layout, m_content.Filter);
    if (skipped != NoSkippedColumn) {
        // The skipped header is removed here and WriteRows skips the matching cell, so headers and
        // rows have the same width.
        headers.removeAt(skipped);
    }
    m_writer
        .TableInsertTable(QString(), int(headers.size()), FirstRows, QVariant(), QVariant(), TableFormat, TableApply);
    m_writer.TableAutoFormat(AutoFormatArguments());
    m_writer.Bold(1);
    for (int i = 0; i < headers.size(); ++i) {
        const bool last = i == headers.size() - 1;
        m_writer.FontSize(CellPoints);
        // Every header is centred except History's last one.
        if (!last || layout.LastHeaderCentred) {
            m_writer.CenterPara();
        }
        m_writer.Insert(headers.at(i));
        // No NextCell after the last header: WriteRows moves to each row's first cell itself.
        if (!last) {
            m_writer.NextCell();
        }
    }
}

void ReportExporter::WriteRows(qsizetype Count)
{
    const ExportLayout layout = LayoutOf(m_content.Kind);
    const int skipped = SkippedColumn(layout, m_content.Filter);
    // Counted from the full header list, because each row carries every column, the skipped one
    // included.
    const int further = int(layout.Headers.size()) - 1;
    // A negative Count writes nothing, and the end is kept at RowCount, so repeated calls write
    // each row once.
    const qsizetype end = qMin(m_next + qMax<qsizetype>(Count, 0), RowCount());
    for (; m_next < end; ++m_next) {
        // Every TableRows rows a fresh table with its own header row starts; row TableRows begins
        // the second table.
        if (m_next > 0 && m_next % TableRows == 0) {
            // Out of the full table; an empty paragraph keeps the next one from joining it.
            m_writer.LineDown(1);
            m_writer.InsertPara();
            WriteTable();
        }
        const QStringList row = m_content.Rows.Row(m_next);
        // Past the table's last cell this adds a row, so the table grows as the cells are written.
        m_writer.NextCell();
        m_writer.FontSize(CellPoints);
        // value() gives an empty text for a cell the row lacks.
        m_writer.Insert(row.value(0));
        for (int j = 1; j <= further; ++j) {
            // j starts at 1, so the first cell is never skipped; ComputerColumn is 1 or more in
            // every layout.
            if (j == skipped) {
                continue;
            }
            m_writer.NextCell();
            m_writer.FontSize(CellPoints);
            m_writer.Insert(row.value(j));
        }
    }
}

void ReportExporter::WriteTail()
{
    const ExportLayout layout = LayoutOf(m_content.Kind);
    // Only kinds with sums get totals; Internet and History end with the table.
    if (layout.WithSum) {
        WriteTotals(m_writer, layout, m_content.Totals);
    }
    // Back to the document's start, and the application restored if it is still minimized.
    m_writer.StartOfDocument();
    if (m_writer.IsAppMinimized()) {
        m_writer.AppRestore();
    }
    m_writer.ScreenUpdating();
}

void ExportReport(DocumentWriter &Writer, const ExportContent &Content)
{
    // Writes every row in one pass; WriteRows can also be called in parts, with RowsWritten
    // tracking them.
    ReportExporter exporter(Writer, Content);
    exporter.WriteHead();
    exporter.WriteRows(exporter.RowCount());
    exporter.WriteTail();
}
