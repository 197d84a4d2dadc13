/*
 * Turns word-processor commands into an OpenDocument text package streamed to a device. FileNew
 * writes the stored mimetype entry and opens content.xml; text and table commands append markup to
 * m_xml, and Flush deflates it into the zip once it reaches FlushChars. Character formats get
 * indexes in m_formats, and each paragraph or span written records its style in m_paragraphStyles
 * or m_textStyles, so Styles emits only the styles in use. Inside a table, text collects in the
 * current row's cells, and the row is written when NextCell passes the last column or the table is
 * left. Close ends content.xml and adds styles.xml and the manifest.
 */
#include "statistics/odtwriter.h"

#include <QIODevice>

namespace
{
// The markup is handed to the deflater in pieces of about this many characters.
constexpr qsizetype FlushChars = 64 * 1024;
// A paragraph style's key: alignment and format.
constexpr int CentredKey = 1 << 16;
// Marks a paragraph whose text has several formats or none; a key stores it as 0, since keys hold
// the format plus one.
constexpr int NoFormat = -1;

// Opens content.xml up to the text body and defines the styles the tables use: Table for the width
// and collapsing borders, C for padded cells and F for padded cells with a border.
const QLatin1StringView
    ContentHead("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
                // A table of the export: the page's whole width, thin solid borders, some room in the cells.
                "<office:automatic-styles>"
                "<style:style style:name=\"Table\" style:family=\"table\">"
                "<style:table-properties style:width=\"17cm\" table:align=\"margins\" "
                "table:border-model=\"collapsing\"/></style:style>"
                "<style:style style:name=\"C\" style:family=\"table-cell\">"
                "<style:table-cell-properties fo:padding=\"3pt\"/></style:style>"
                "<style:style style:name=\"F\" style:family=\"table-cell\">"
                "<style:table-cell-properties fo:padding=\"3pt\" fo:border=\"0.5pt solid #000000\"/></style:style>"
                "</office:automatic-styles><office:body><office:text>");
const QLatin1StringView ContentTail("</office:text></office:body></office:document-content>");
const QLatin1StringView
    Manifest("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
             "manifest:version=\"1.2\">"
             "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
             "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
             "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
             "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
             "</manifest:manifest>");

QString ParagraphStyleName(int Key)
{
    const int format = (Key & (CentredKey - 1)) - 1;
    return ((Key & CentredKey) != 0 ? QStringLiteral("PC") : QStringLiteral("PL"))
           + (format == NoFormat ? QString() : QString::number(format));
}

// Bit 16 holds the alignment and the low bits the format plus one; e.g. centred with format 3
// gives 65536 | 4 = 65540, which ParagraphStyleName names PC3, and left-aligned with NoFormat
// gives 0, named PL.
int ParagraphKey(bool Centred, int Format)
{
    return (Centred ? CentredKey : 0) | (Format + 1);
}

// XML 1.0 has no place for the other control characters: they show as a replacement mark.
bool IsXmlCharacter(QChar Character)
{
    const char16_t code = Character.unicode();
    // Below the space only tab, newline and carriage return pass; from the space upward every
    // UTF-16 unit passes except FFFE and FFFF.
    return code >= u' ' ? code != 0xFFFE && code != 0xFFFF : code == u'\t' || code == u'\n' || code == u'\r';
}
} // namespace

OdtWriter::OdtWriter(QIODevice *Device, const QDateTime &Moment)
    : m_zip(Device, Moment)
{
}

OdtWriter::~OdtWriter() = default;

void OdtWriter::FileNew()
{
    // A second FileNew does nothing, so the mimetype entry is written once and first, stored
    // rather than deflated.
    if (m_started) {
        return;
    }
    m_started = true;
    m_zip.AddStored(QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text"));
    m_zip.BeginEntry(QStringLiteral("content.xml"));
    m_xml = ContentHead;
}

void OdtWriter::AppShow() {}

void OdtWriter::AppMinimize() {}

bool OdtWriter::IsAppMinimized()
{
    return false;
}

void OdtWriter::AppRestore() {}

void OdtWriter::ScreenUpdating() {}

OdtWriter::Paragraph &OdtWriter::Current()
{
    // In a table the text goes to the last paragraph of the current column's cell; outside one, to
    // the paragraph at the cursor.
    return m_inTable ? m_cells[size_t(m_column)].back() : m_paragraph;
}

void OdtWriter::CenterPara()
{
    Current().Centred = true;
}

void OdtWriter::LeftPara()
{
    Current().Centred = false;
}

// Bold, Underline and FontSize change only m_format, which applies to text inserted afterwards;
// text already inserted keeps the format index it got.
void OdtWriter::Bold(int On)
{
    m_format.Bold = On != 0;
}

void OdtWriter::Underline(int On)
{
    m_format.Underline = On != 0;
}

void OdtWriter::FontSize(int Points)
{
    m_format.Points = Points;
}

// Equal formats share one index, so the index can name the styles; e.g. bold, then plain, then
// bold again gives 0, 1, 0.
int OdtWriter::FormatIndex()
{
    const qsizetype found = m_formats.indexOf(m_format);
    if (found >= 0) {
        return int(found);
    }
    m_formats << m_format;
    return int(m_formats.size() - 1);
}

void OdtWriter::Insert(const QString &Text)
{
    if (Text.isEmpty()) {
        return;
    }
    Paragraph &paragraph = Current();
    const int format = FormatIndex();
    // Text in the same format as the last span extends that span, so a paragraph typed in one
    // format stays one span and needs no text spans.
    if (!paragraph.Spans.empty() && paragraph.Spans.back().Format == format) {
        paragraph.Spans.back().Text += Text;
        return;
    }
    paragraph.Spans.push_back({format, Text});
}

void OdtWriter::InsertPara()
{
    if (m_inTable) {
        Cell &cell = m_cells[size_t(m_column)];
        // A new paragraph in a cell keeps the previous paragraph's alignment and starts without
        // spans; outside a table, only the spans are cleared, so the alignment carries on too.
        cell.push_back({cell.back().Centred, {}});
        return;
    }
    WriteParagraph(m_paragraph);
    m_paragraph.Spans.clear();
}

void OdtWriter::TableInsertTable(const QString &,
                                 int NumColumns,
                                 int NumRows,
                                 const QVariant &,
                                 const QVariant &,
                                 int,
                                 int)
{
    if (m_inTable) {
        return;
    }
    // The table goes before the cursor's paragraph, which stays after it; text already typed in
    // that paragraph keeps its place before the table.
    if (!m_paragraph.Spans.empty()) {
        WriteParagraph(m_paragraph);
        m_paragraph.Spans.clear();
    }
    // m_tableOpen stays false until the first row is written, so TableAutoFormat can still mark a
    // header row; column and row counts below 1 become 1.
    m_inTable = true;
    m_tableOpen = false;
    m_headerRow = false;
    m_columns = qMax(NumColumns, 1);
    m_tableRows = qMax(NumRows, 1);
    m_row = 0;
    m_column = 0;
    FreshRow();
}

void OdtWriter::TableAutoFormat(const QVariantList &)
{
    // Borders and a header row: the first row, not written yet while the table is new.
    if (m_inTable && !m_tableOpen) {
        m_headerRow = true;
    }
}

void OdtWriter::NextCell()
{
    if (!m_inTable) {
        return;
    }
    // Passing the last column writes the row and starts the next at column 0; nothing caps the
    // rows here at the count the table was made with.
    if (++m_column < m_columns) {
        return;
    }
    WriteRow();
    ++m_row;
    m_column = 0;
}

void OdtWriter::LineDown(int Lines)
{
    // Below the table is the paragraph that followed the cursor; below the last paragraph nothing.
    if (Lines > 0 && m_inTable) {
        LeaveTable();
    }
}

void OdtWriter::StartOfDocument() {}

void OdtWriter::FreshRow()
{
    // Each cell of the new row starts with one empty left-aligned paragraph, which Current and
    // InsertPara need for their back().
    m_cells.assign(size_t(m_columns), Cell(1));
}

void OdtWriter::OpenTable()
{
    ++m_tables;
    // Tables are named Table1, Table2 and so on in order, with one column element repeated for
    // every column.
    m_xml += QLatin1StringView("<table:table table:name=\"Table") + QString::number(m_tables)
             + QLatin1StringView("\" table:style-name=\"Table\"><table:table-column table:number-columns-repeated=\"")
             + QString::number(m_columns) + QLatin1StringView("\"/>");
    m_tableOpen = true;
}

void OdtWriter::WriteRow()
{
    if (!m_tableOpen) {
        OpenTable();
    }
    // Only row 0 goes into the header-rows element, but once the table is autoformatted the cells
    // of every row take the bordered F style.
    const bool header = m_row == 0 && m_headerRow;
    if (header) {
        m_xml += QLatin1StringView("<table:table-header-rows>");
    }
    m_xml += QLatin1StringView("<table:table-row>");
    const QLatin1StringView cellStart = m_headerRow ? QLatin1StringView("<table:table-cell table:style-name=\"F\" "
                                                                        "office:value-type=\"string\">")
                                                    : QLatin1StringView("<table:table-cell table:style-name=\"C\" "
                                                                        "office:value-type=\"string\">");
    for (const Cell &cell : m_cells) {
        m_xml += cellStart;
        for (const Paragraph &paragraph : cell) {
            WriteParagraph(paragraph);
        }
        m_xml += QLatin1StringView("</table:table-cell>");
    }
    m_xml += QLatin1StringView("</table:table-row>");
    if (header) {
        m_xml += QLatin1StringView("</table:table-header-rows>");
    }
    FreshRow();
    Flush(false);
}

void OdtWriter::LeaveTable()
{
    // The rows the table was made with are there even when nothing was typed in them.
    do {
        // The pending row is written even when m_row has reached the row count; e.g. with 3 rows
        // declared and m_row at 1, rows 1 and 2 are written.
        WriteRow();
        ++m_row;
    } while (m_row < m_tableRows);
    m_xml += QLatin1StringView("</table:table>");
    m_inTable = false;
    m_cells.clear();
}

void OdtWriter::WriteParagraph(const Paragraph &Text)
{
    const bool oneFormat = Text.Spans.size() == 1;
    // A paragraph of exactly one span puts its format in the paragraph style and writes bare text;
    // an empty one gets a style without text properties and no spans; a mixed one gets one T span
    // per run.
    const int key = ParagraphKey(Text.Centred, oneFormat ? Text.Spans.front().Format : NoFormat);
    m_paragraphStyles.insert(key);
    m_xml += QLatin1StringView("<text:p text:style-name=\"") + ParagraphStyleName(key) + QLatin1StringView("\">");
    // This flag is shared by all the spans, so a run of spaces is judged from the paragraph's
    // start, not from each span's.
    bool afterSpace = true;
    if (oneFormat) {
        WriteText(Text.Spans.front().Text, afterSpace);
    } else {
        for (const Span &span : Text.Spans) {
            m_textStyles.insert(span.Format);
            m_xml += QLatin1StringView("<text:span text:style-name=\"T") + QString::number(span.Format)
                     + QLatin1StringView("\">");
            WriteText(span.Text, afterSpace);
            m_xml += QLatin1StringView("</text:span>");
        }
    }
    m_xml += QLatin1StringView("</text:p>");
}

void OdtWriter::WriteText(const QString &Text, bool &AfterSpace)
{
    // A reader folds a run of spaces into one: the others, and one at the start, are counted.
    qsizetype spaces = 0;
    const auto putSpaces = [&] {
        if (spaces == 0) {
            return;
        }
        // E.g. "a   b" gives a, one plain space, then <text:s text:c="2"/> and b; two spaces at
        // the paragraph's start give <text:s text:c="2"/> alone.
        if (!AfterSpace) {
            m_xml += QLatin1Char(' ');
            --spaces;
        }
        if (spaces > 0) {
            m_xml += QLatin1StringView("<text:s text:c=\"") + QString::number(spaces) + QLatin1StringView("\"/>");
        }
        spaces = 0;
        AfterSpace = true;
    };
    for (const QChar character : Text) {
        if (character == QLatin1Char(' ')) {
            ++spaces;
            continue;
        }
        putSpaces();
        AfterSpace = false;
        switch (character.unicode()) {
        case u'<':
            m_xml += QLatin1StringView("&lt;");
            break;
        case u'>':
            m_xml += QLatin1StringView("&gt;");
            break;
        case u'&':
            m_xml += QLatin1StringView("&amp;");
            break;
        case u'\t':
            m_xml += QLatin1StringView("<text:tab/>");
            break;
        case u'\n':
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            m_xml += QLatin1StringView("<text:line-break/>");
            // After a line break a following space is counted again, as at the paragraph's start.
            AfterSpace = true;
            break;
        default:
            m_xml += IsXmlCharacter(character) ? character : QChar(QChar::ReplacementCharacter);
        }
    }
    putSpaces();
}

void OdtWriter::Flush(bool Always)
{
    if (Always || m_xml.size() >= FlushChars) {
        m_zip.Write(m_xml.toUtf8());
        m_xml.clear();
    }
}

QByteArray OdtWriter::Styles() const
{
    QString styles = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
        "<office:styles>");
    // NoFormat gives no text properties, and a point size of 0 leaves out the font size.
    const auto textProperties = [this](int Format) -> QString {
        if (Format == NoFormat) {
            return QString();
        }
        const CharFormat &format = m_formats.at(Format);
        QString properties = QStringLiteral("<style:text-properties fo:font-weight=\"")
                             + (format.Bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                             + QStringLiteral("\" style:text-underline-style=\"")
                             + (format.Underline ? QStringLiteral("solid") : QStringLiteral("none")) + QLatin1Char('"');
        if (format.Points > 0) {
            properties += QStringLiteral(" fo:font-size=\"") + QString::number(format.Points) + QStringLiteral("pt\"");
        }
        return properties + QStringLiteral("/>");
    };
    for (const int key : m_paragraphStyles) {
        styles += QStringLiteral("<style:style style:name=\"") + ParagraphStyleName(key)
                  + QStringLiteral("\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"")
                  + ((key & CentredKey) != 0 ? QStringLiteral("center") : QStringLiteral("start"))
                  + QStringLiteral("\"/>") + textProperties((key & (CentredKey - 1)) - 1)
                  + QStringLiteral("</style:style>");
    }
    for (const int format : m_textStyles) {
        styles += QStringLiteral("<style:style style:name=\"T") + QString::number(format)
                  + QStringLiteral("\" style:family=\"text\">") + textProperties(format)
                  + QStringLiteral("</style:style>");
    }
    return (styles + QStringLiteral("</office:styles></office:document-styles>")).toUtf8();
}

bool OdtWriter::Close(QString &ErrString)
{
    // Without FileNew no content entry is open, so Close fails with a message instead of ending
    // one.
    if (!m_started) {
        ErrString = QStringLiteral("документ не создан");
        return false;
    }
    if (m_inTable) {
        LeaveTable();
    }
    // The paragraph after the last table or text is there even when empty.
    WriteParagraph(m_paragraph);
    m_xml += ContentTail;
    Flush(true);
    // The && chain stops at the first zip call that fails, so ErrString holds that call's reason;
    // styles.xml is built only here, after every style in use was recorded.
    const bool written = m_zip.EndEntry() && m_zip.AddStored(QStringLiteral("styles.xml"), Styles())
                         && m_zip.AddStored(QStringLiteral("META-INF/manifest.xml"), QByteArray(Manifest.data()))
                         && m_zip.Finish();
    if (!written) {
        ErrString = m_zip.ErrorString();
    }
    return written;
}

QString OdtWriter::ErrorString() const
{
    return m_zip.ErrorString();
}
