#pragma once

#include "statistics/documentwriter.h"
#include "statistics/zipstream.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

class QIODevice;

// The document writer of the exports: the commands are written as they come into an OpenDocument
// text on a device (the XML of the content deflated into the file's zip stream), so that a year's
// rows take time in proportion to their number and memory for one table row only. A paragraph is
// written when it ends and a table row when the cursor leaves it: the cursor only moves forward,
// and StartOfDocument moves nothing (the document opens at its start). The window commands do
// nothing (there is no word processor's window to drive), and the window is never minimised.
class OdtWriter final : public DocumentWriter
{
public:
    // Entries dated Moment.
    OdtWriter(QIODevice *Device, const QDateTime &Moment);
    ~OdtWriter() override;

    void FileNew() override;
    void AppShow() override;
    void AppMinimize() override;
    bool IsAppMinimized() override;
    void AppRestore() override;
    void ScreenUpdating() override;
    void CenterPara() override;
    void LeftPara() override;
    void Bold(int On) override;
    void Underline(int On) override;
    void FontSize(int Points) override;
    void Insert(const QString &Text) override;
    void InsertPara() override;
    void TableInsertTable(const QString &ConvertFrom,
                          int NumColumns,
                          int NumRows,
                          const QVariant &InitialColWidth,
                          const QVariant &Wizard,
                          int Format,
                          int Apply) override;
    void TableAutoFormat(const QVariantList &Arguments) override;
    void NextCell() override;
    void LineDown(int Lines) override;
    void StartOfDocument() override;

    // Writes what is pending and ends the file; false with the reason (the first write that failed).
    bool Close(QString &ErrString);
    // Why the document could not be written so far; empty while it could.
    QString ErrorString() const;

private:
    struct CharFormat
    {
        bool Bold = false;
        bool Underline = false;
        int Points = 0;

        bool operator==(const CharFormat &) const = default;
    };

    struct Span
    {
        int Format = 0;
        QString Text;
    };

    struct Paragraph
    {
        bool Centred = false;
        std::vector<Span> Spans;
    };

    // A table cell's paragraphs.
    using Cell = std::vector<Paragraph>;

    Paragraph &Current();
    int FormatIndex();
    void WriteParagraph(const Paragraph &Text);
    void WriteText(const QString &Text, bool &AfterSpace);
    void OpenTable();
    void WriteRow();
    void LeaveTable();
    void FreshRow();
    void Flush(bool Always);
    QByteArray Styles() const;

    ZipStream m_zip;
    bool m_started = false;
    QString m_xml;
    CharFormat m_format;
    QList<CharFormat> m_formats;
    // Paragraph styles by alignment and format (-1 for a paragraph of several), text styles by format.
    QSet<int> m_paragraphStyles;
    QSet<int> m_textStyles;
    Paragraph m_paragraph;
    bool m_inTable = false;
    bool m_tableOpen = false;
    bool m_headerRow = false;
    int m_columns = 0;
    qsizetype m_tableRows = 0;
    qsizetype m_row = 0;
    int m_column = 0;
    int m_tables = 0;
    std::vector<Cell> m_cells;
};
