#pragma once

#include "statistics/documentwriter.h"
#include "statistics/reportfilter.h"
#include "statistics/reportkind.h"
#include "statistics/reportloader.h"

#include <QList>
#include <QStringList>

#include <functional>

// The export of a report list as a document: a centred bold title naming the period (and, for the
// seances and the night reserves, the filter), a table with a header row and one row per list row
// in the list's order (the computer's column left out when one computer is filtered), and for the
// reports with a sum the total in figures and in words. A list longer than a word processor keeps in
// one table goes on in further tables, each with the header row, the totals after the last.

// The cells of the rows an export writes, read a row at a time in the list's order.
class ExportRows final
{
public:
    ExportRows() = default;
    // The rows as they are.
    ExportRows(QList<QStringList> Rows);
    // Count rows, the cells of each given by RowAt.
    ExportRows(qsizetype Count, std::function<QStringList(qsizetype Row)> RowAt);

    qsizetype Count() const;
    QStringList Row(qsizetype Index) const;

private:
    qsizetype m_count = 0;
    std::function<QStringList(qsizetype)> m_rowAt;
};

// What an export writes.
struct ExportContent final
{
    ReportKind Kind = ReportKind::Seances;
    ReportFilter Filter;
    // Every cell of every list row, in the list's current order.
    ExportRows Rows;
    // The numbers that the load gave the footer.
    ReportTotals Totals;
};

// Gives a writer the commands of a report's document in three parts, so that a long list is written
// a slice of rows at a time: the head (the title, the table and its header row), the rows, the tail
// (the totals and the closing commands).
class ReportExporter final
{
public:
    // The list rows of one table: a word processor keeps no more than 65,534 rows of a table.
    static constexpr qsizetype TableRows = 65000;

    ReportExporter(DocumentWriter &Writer, ExportContent Content);

    void WriteHead();
    // The next rows, at most Count of them.
    void WriteRows(qsizetype Count);
    // The rows written so far, and all of them.
    qsizetype RowsWritten() const;
    qsizetype RowCount() const;
    void WriteTail();

private:
    // A table with its header row at the cursor, the cursor left in its last header cell.
    void WriteTable();

    DocumentWriter &m_writer;
    ExportContent m_content;
    qsizetype m_next = 0;
};

// "Экспортировать отобранную опись сеансов в MS Word?" and the like.
QString ExportQuestion(ReportKind Kind);
// "Ошибка экспорта описи сеансов в MS Word: " and the like; the reason follows.
QString ExportErrorText(ReportKind Kind);
// "Сеансы", "Резервы ночей", ...: the head of the title and of the document's file name.
QString ExportTitle(ReportKind Kind);
// Gives the writer the commands of the whole document in their order, all at once.
void ExportReport(DocumentWriter &Writer, const ExportContent &Content);
