/*
 * Checks report export at two levels. ExportReport runs against a RecordingWriter, and its
 * Commands list is compared command by command with the expected title, table and totals.
 * ExportJob writes a real OpenDocument text file one Step at a time until Done; the archive is
 * checked with unzip and, where soffice is installed, read back as plain text with LibreOffice.
 * OdtWriter is also driven directly to see how typed text lands in content.xml. Two failing
 * writes, a folder that cannot be made and a file size limit, must leave no file behind.
 */
#include "datevalue.h"
#include "filesizelimit.h"
#include "recordingwriter.h"
#include "statistics/exportjob.h"
#include "statistics/reportexport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

namespace
{
// The filter of 5 December 2026 from 00:00:00 to 23:59:59, which the titles show as "за
// 05/12/2026".
ReportFilter OneDay()
{
    ReportFilter filter;
    filter.DateFrom = DateValue::Make(2026, 12, 5);
    filter.DateTo = DateValue::Make(2026, 12, 5, 23, 59, 59);
    return filter;
}

// The nine cells of a seance row in column order: begin, end, duration, computer, desktop, rate,
// sum and the two traffic figures. Only the begin, computer and sum vary.
QStringList SeanceRow(const QString &Begin, const QString &Computer, const QString &Sum)
{
    return {Begin,
            QStringLiteral("05/12/2026 11:00:00"),
            QStringLiteral("01:00"),
            Computer,
            QStringLiteral("Игры"),
            QStringLiteral("День"),
            Sum,
            QStringLiteral("0,00"),
            QStringLiteral("0,00")};
}

// Totals of a single row with the given sum; the other fields keep their defaults, which the
// export prints as the zero traffic lines.
ReportTotals Sum(Currency Amount)
{
    ReportTotals totals;
    totals.Count = 1;
    totals.Sum = Amount;
    return totals;
}

// The commands of one cell.
QStringList Cell(const QString &Text, bool First = false)
{
    QStringList commands;
    // Every call in this file leaves First false, so even the first data cell starts with
    // NextCell, because the header loop leaves the cursor in the last header.
    if (!First) {
        commands << QStringLiteral("NextCell");
    }
    return commands << QStringLiteral("FontSize 10") << QStringLiteral("Insert ") + Text;
}

// Row Index's moment: a second apart from 05/12/2026 00:00:00.
QString DateTimeText(int Index)
{
    // For example, DateTimeText(69999) is "05/12/2026 19:26:39", so the 70000 rows of documentFile
    // all lie on the filtered day and each begin text is distinct.
    return DateValue::Make(2026, 12, 5).addSecs(Index).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Writes the export slice by slice as the page does; the written file's path.
QString Export(const ExportContent &Content, const QString &Folder, const QDateTime &Moment)
{
    // The job gets the target folder, the report's ExportTitle and the moment that names the file.
    ExportJob job(Content, Folder, ExportTitle(Content.Kind), Moment);
    QString err;
    while (!job.Done()) {
        // A failed step logs its error and returns an empty path, so the caller's file name
        // comparison fails.
        if (!job.Step(err)) {
            qWarning("%s", qPrintable(err));
            return {};
        }
    }
    return job.Path();
}

// 1 234 in words as the totals line writes them, with two spaces before the closing bracket that
// the exports must keep.
const QString OneThousandWords = QStringLiteral("( Одна тысяча двести тридцать четыре Руб ноль Коп  )");
} // namespace

// Lets ReportKind be a column of the data-driven tests and be read back by QFETCH.
Q_DECLARE_METATYPE(ReportKind)

// The export of a report list: the commands given to the document in their order, and the real
// OpenDocument file as LibreOffice reads it.
class TestReportExport : public QObject
{
    Q_OBJECT

private slots:
    void seancesOfOneDay();
    void layouts_data();
    void layouts();
    void documentFile_data();
    void documentFile();
    void textKeptAsTyped_data();
    void textKeptAsTyped();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
};

// One seance row under a filter of all computers, pay types and desktops: the whole command list,
// in order, from FileNew to the closing commands.
void TestReportExport::seancesOfOneDay()
{
    RecordingWriter writer;
    ExportReport(
        writer,
        {ReportKind::Seances,
         OneDay(),
         QList<QStringList>{
             SeanceRow(QStringLiteral("05/12/2026 10:00:00"), QStringLiteral("5"), QStringLiteral("1\u00A0234,00"))},
         Sum(1234)});
    // A new document is shown and minimized, then the title is written centred, bold, not
    // underlined and in 14 points, in four inserts: the report with its date, then one text per
    // filter. The table line carries the column count, 9 here, as layouts checks.
    QStringList expected = {QStringLiteral("FileNew"),
                            QStringLiteral("AppShow"),
                            QStringLiteral("AppMinimize"),
                            QStringLiteral("ScreenUpdating"),
                            QStringLiteral("CenterPara"),
                            QStringLiteral("Bold 1"),
                            QStringLiteral("Underline 0"),
                            QStringLiteral("FontSize 14"),
                            QStringLiteral("Insert Сеансы за 05/12/2026"),
                            QStringLiteral("Insert  по всем компьютерам"),
                            QStringLiteral("Insert , по всем видам оплат"),
                            QStringLiteral("Insert , по всем рабочим столам"),
                            QStringLiteral("InsertPara"),
                            QStringLiteral("TableInsertTable \"\", 9, 2, -, -, 0, 167"),
                            QStringLiteral("TableAutoFormat 1, \"37\", 37, 1, 1, 1, 0, 1, 1, 1, 0, 0"),
                            QStringLiteral("Bold 1")};
    const QStringList headers = {QStringLiteral("Время начала"),
                                 QStringLiteral("Время окончания"),
                                 QStringLiteral("Длительность"),
                                 QStringLiteral("Компьютер"),
                                 QStringLiteral("Рабочий стол"),
                                 QStringLiteral("Тариф"),
                                 QStringLiteral("Сумма"),
                                 QStringLiteral("Входящий трафик (Мб)"),
                                 QStringLiteral("Исходящий трафик (Мб)")};
    // Each header is in 10 points and centred; NextCell goes only between headers, none after the
    // ninth.
    for (int i = 0; i < headers.size(); ++i) {
        expected << QStringLiteral("FontSize 10") << QStringLiteral("CenterPara")
                 << QStringLiteral("Insert ") + headers.at(i);
        if (i + 1 < headers.size()) {
            expected << QStringLiteral("NextCell");
        }
    }
    const QStringList row =
        SeanceRow(QStringLiteral("05/12/2026 10:00:00"), QStringLiteral("5"), QStringLiteral("1\u00A0234,00"));
    for (const QString &cell : row) {
        expected << Cell(cell);
    }
    // LineDown 1 leaves the table. The totals follow left-aligned: the sum in figures (with a
    // no-break space before the thousands) and in words, then the two traffic lines. The export
    // then returns to the document's start.
    expected << QStringLiteral("LineDown 1") << QStringLiteral("LeftPara")
             << QStringLiteral("Insert Итого: 1\u00A0234,00 руб. ") + OneThousandWords << QStringLiteral("InsertPara")
             << QStringLiteral("Insert Входящий трафик: 0,00 Мб. ") << QStringLiteral("InsertPara")
             << QStringLiteral("Insert Исходящий трафик: 0,00 Мб. ") << QStringLiteral("StartOfDocument")
             << QStringLiteral("AppMinimize()") << QStringLiteral("ScreenUpdating");
    QCOMPARE(writer.Commands, expected);
}

// Each row gives a report kind, the computer filter (0 for none), the day the period begins on,
// and one row of cells with its sum. It also gives the expected title texts, exported cells and
// totals line, which is empty where the report has none.
void TestReportExport::layouts_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<qint32>("computer");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<Currency>("sum");
    QTest::addColumn<QStringList>("title");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("totals");
    // The pay-type and desktop texts that end the seance and reserve titles when those filters are
    // left open.
    const QStringList allPays = {QStringLiteral(", по всем видам оплат"), QStringLiteral(", по всем рабочим столам")};
    const QStringList seance =
        SeanceRow(QStringLiteral("05/12/2026 10:00:00"), QStringLiteral("5"), QStringLiteral("60,00"));
    QStringList seanceCells = seance;
    // Cell 3 is the computer, left out when one computer is filtered: 9 cells become 8.
    seanceCells.removeAt(3);
    const QString sixty = QStringLiteral("Итого: 60,00 руб. ( Шестьдесят Руб ноль Коп  )");
    // One computer leaves its column out.
    QTest::newRow("seances of one computer")
        << ReportKind::Seances << 5 << 5 << seance << Currency(60)
        << QStringList{QStringLiteral("Сеансы за 05/12/2026"), QStringLiteral(" по компьютеру №5")} + allPays
        << seanceCells << sixty;
    // Eight reserve cells; index 2 holds the computer and is dropped for the same reason.
    const QStringList reserve = {QStringLiteral("05/12/2026 09:00:00"),
                                 QStringLiteral("14/02/2027 00:00:00"),
                                 QStringLiteral("5"),
                                 QStringLiteral("Гость"),
                                 QStringLiteral("Игры"),
                                 QStringLiteral("Ночь"),
                                 QStringLiteral("Р"),
                                 QStringLiteral("60,00")};
    QStringList reserveCells = reserve;
    reserveCells.removeAt(2);
    QTest::newRow("night reserves of one computer")
        << ReportKind::NightReserves << 5 << 5 << reserve << Currency(60)
        << QStringList{QStringLiteral("Резервы ночей за 05/12/2026"), QStringLiteral(" по компьютеру №5")} + allPays
        << reserveCells << sixty;
    // With a computer filtered, the internet report keeps only time and address, and it prints no
    // totals.
    const QStringList access = {QStringLiteral("05/12/2026 10:00:00"),
                                QStringLiteral("5"),
                                QStringLiteral("http://a/")};
    QTest::newRow("internet of one computer")
        << ReportKind::Internet << 5 << 5 << access << Currency(60)
        << QStringList{QStringLiteral("Детализация доступа в интернет за 05/12/2026")}
        << QStringList{access.at(0), access.at(2)} << QString();
    // No filter texts; a sum of zero in words.
    const QStringList topUp = {QStringLiteral("05/12/2026 09:00:00"),
                               QStringLiteral("1001"),
                               QStringLiteral("Лис"),
                               QString(),
                               QStringLiteral("0,00")};
    QTest::newRow("card top-ups of zero") << ReportKind::CardPays << 0 << 5 << topUp << Currency(0)
                                          << QStringList{QStringLiteral("Пополнения балансов карточек за 05/12/2026")}
                                          << topUp << QStringLiteral("Итого: 0,00 руб. ( Ноль Руб ноль Коп  )");
    // Kopecks in figures and in words; the comment is not exported.
    const QStringList sale = {QStringLiteral("05/12/2026 10:00:00"),
                              QStringLiteral("Чай"),
                              QStringLiteral("4691"),
                              QStringLiteral("2\u00A0345,50"),
                              QStringLiteral("у окна")};
    // Currency::FromUnits(23455000) totals 2 345,50, so ten thousand units make a ruble.
    QTest::newRow("services with kopecks")
        << ReportKind::Services << 0 << 5 << sale << Currency::FromUnits(23455000)
        << QStringList{QStringLiteral("Оказанные услуги за 05/12/2026")} << sale.mid(0, 4)
        << QStringLiteral("Итого: 2\u00A0345,50 руб. ( Две тысячи триста сорок пять Руб пятьдесят Коп  )");
    // History rows have three cells and no totals; firstDay 1 turns the title into the period from
    // 01/12/2026 to 05/12/2026.
    const QStringList line = {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b")};
    QTest::newRow("history of a period") << ReportKind::History << 0 << 1 << line << Currency(10)
                                         << QStringList{QStringLiteral(
                                                "История сеансов за период с 01/12/2026 по 05/12/2026")}
                                         << line << QString();
}

// The title's texts, the table with a column for each cell of the row, and the totals where the
// report has them.
void TestReportExport::layouts()
{
    QFETCH(ReportKind, kind);
    QFETCH(qint32, computer);
    QFETCH(int, firstDay);
    QFETCH(QStringList, row);
    QFETCH(Currency, sum);
    QFETCH(QStringList, title);
    QFETCH(QStringList, cells);
    QFETCH(QString, totals);
    // DateTo stays 05/12/2026 23:59:59; only the first day and the computer change.
    ReportFilter filter = OneDay();
    filter.DateFrom = DateValue::Make(2026, 12, firstDay);
    filter.Computer = computer;
    RecordingWriter writer;
    ExportReport(writer, {kind, filter, QList<QStringList>{row}, Sum(sum)});

    const QStringList &commands = writer.Commands;
    // The title texts are the Insert commands from just after FontSize 14 up to the first
    // InsertPara, with the "Insert " prefix cut off.
    const qsizetype titleAt = commands.indexOf(QStringLiteral("FontSize 14")) + 1;
    QStringList titleTexts;
    for (const QString &command : commands.mid(titleAt, commands.indexOf(QStringLiteral("InsertPara")) - titleAt)) {
        titleTexts << command.mid(QStringLiteral("Insert ").size());
    }
    QCOMPARE(titleTexts, title);
    // The column count in TableInsertTable follows the number of exported cells.
    QVERIFY(commands.contains(QStringLiteral("TableInsertTable \"\", %1, 2, -, -, 0, 167").arg(cells.size())));
    // The headers, then the cells; the last header of the history keeps the paragraph's alignment.
    QStringList texts;
    qsizetype lastHeaderAt = 0;
    // The first Bold 1 comes before the title, so the search starts at titleAt to find the one
    // that opens the table. The scan stops at LineDown 1, or at the end for reports without
    // totals, whose closing commands insert no text.
    const qsizetype tableAt = commands.indexOf(QStringLiteral("Bold 1"), titleAt);
    for (qsizetype i = tableAt; i < commands.size() && commands.at(i) != QStringLiteral("LineDown 1"); ++i) {
        if (commands.at(i).startsWith(QStringLiteral("Insert "))) {
            texts << commands.at(i).mid(QStringLiteral("Insert ").size());
            // Keeps the command index of the cells.size()-th text, which is the last header.
            lastHeaderAt = texts.size() == cells.size() ? i : lastHeaderAt;
        }
    }
    QCOMPARE(texts.size(), 2 * cells.size());
    // The computer header is present only without a computer filter, and never for card top-ups or
    // services.
    QCOMPARE(texts.contains(QStringLiteral("Компьютер")),
             computer == 0 && kind != ReportKind::CardPays && kind != ReportKind::Services);
    QCOMPARE(texts.mid(cells.size()), cells);
    QCOMPARE(commands.at(lastHeaderAt - 1),
             kind == ReportKind::History ? QStringLiteral("FontSize 10") : QStringLiteral("CenterPara"));
    // LineDown 1 appears exactly when the report has totals.
    QCOMPARE(commands.contains(QStringLiteral("LineDown 1")), !totals.isEmpty());
    if (!totals.isEmpty()) {
        QVERIFY(commands.contains(QStringLiteral("Insert ") + totals));
    }
    // Every export ends on these three commands.
    QCOMPARE(
        commands.mid(commands.size() - 3),
        QStringList(
            {QStringLiteral("StartOfDocument"), QStringLiteral("AppMinimize()"), QStringLiteral("ScreenUpdating")}));
}

// tables is how many tables the rows must be split into, each with its own header row.
void TestReportExport::documentFile_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("tables");
    QTest::newRow("one table") << 5000 << 1;
    // More than a word processor keeps in one table: a second one with its own header row.
    QTest::newRow("two tables") << 70000 << 2;
}

void TestReportExport::documentFile()
{
    QFETCH(int, rowCount);
    QFETCH(int, tables);
    // Enough rows for many slices; a sum in words ending in two spaces, kept as they are.
    const int Rows = rowCount;
    QList<QStringList> rows;
    for (int row = 0; row < Rows; ++row) {
        // Computers cycle through 1 to 50.
        rows << SeanceRow(DateTimeText(row), QString::number(1 + row % 50), QStringLiteral("1,00"));
    }
    // The rate cell of the last row holds markup characters, quotes and U+0001, all checked later
    // in content.xml.
    rows.last()[5] = QStringLiteral("<Ночь> & \"день\"\u0001");
    QTemporaryDir folder;
    const QDateTime moment = DateValue::Make(2026, 12, 5, 14, 3, 27);
    const ExportContent content{ReportKind::Seances, OneDay(), rows, Sum(1234)};
    // The file name is the report's title and the moment as yyyy-MM-dd hh-mm-ss. A second export
    // at the same moment into the same folder gets " (2)" instead of replacing the first.
    QString path = Export(content, folder.path(), moment);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Сеансы 2026-12-05 14-03-27.odt"));
    path = Export(content, folder.path(), moment);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Сеансы 2026-12-05 14-03-27 (2).odt"));

    // The archive as any zip reader takes it, its checksums right: every row under the header row.
    QProcess check;
    // unzip -t tests every entry's checksum and -q keeps it quiet; a nonzero exit fails the test.
    check.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    QVERIFY(check.waitForFinished());
    QCOMPARE(check.exitCode(), 0);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);
    const QByteArray xml = unzip.readAllStandardOutput();
    // There is one table-row per data row plus one header row per table. The space in
    // "<table:table " keeps table-row and the header element out of that count.
    QCOMPARE(xml.count("<table:table-row>"), qsizetype(Rows + tables));
    QCOMPARE(xml.count("<table:table-header-rows>"), qsizetype(tables));
    QCOMPARE(xml.count("<table:table "), qsizetype(tables));
    // <, > and & are escaped, the quotes stay as they are, and U+0001 becomes U+FFFD (bytes EF BF
    // BD).
    QVERIFY(xml.contains("&lt;Ночь&gt; &amp; \"день\"\xEF\xBF\xBD"));

    // LibreOffice reads the file back as text.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without soffice on the PATH the LibreOffice part is skipped; the archive checks above have
    // already run.
    if (office.isEmpty()) {
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    }
    // A throwaway user profile is passed as a file URL through -env:UserInstallation, so the
    // conversion neither reads nor changes the user's own profile.
    QTemporaryDir profile;
    QProcess convert;
    convert.setWorkingDirectory(folder.path());
    convert.start(office,
                  {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                   QStringLiteral("--headless"),
                   QStringLiteral("--convert-to"),
                   QStringLiteral("txt:Text (encoded):UTF8"),
                   QStringLiteral("--outdir"),
                   folder.path(),
                   path});
    // Five minutes for converting a document of up to 70000 rows.
    constexpr int ConversionMs = 300000;
    QVERIFY(convert.waitForFinished(ConversionMs));
    QCOMPARE(convert.exitCode(), 0);
    // The text file lands in --outdir with the second export's base name and a .txt suffix.
    QFile text(QDir(folder.path()).filePath(QStringLiteral("Сеансы 2026-12-05 14-03-27 (2).txt")));
    // When the text file cannot be opened, soffice's error output is shown.
    QVERIFY2(text.open(QIODevice::ReadOnly), convert.readAllStandardError().constData());
    const QString read = QString::fromUtf8(text.readAll());
    QVERIFY(read.contains(
        QStringLiteral("Сеансы за 05/12/2026 по всем компьютерам, по всем видам оплат, по всем рабочим столам")));
    // The desktop text appears once per row and nowhere else; each table repeats the first and
    // last headers once.
    QCOMPARE(read.count(QStringLiteral("Игры")), qsizetype(Rows));
    QCOMPARE(read.count(QStringLiteral("Время начала")), qsizetype(tables));
    QCOMPARE(read.count(QStringLiteral("Исходящий трафик (Мб)")), qsizetype(tables));
    // The first and last rows, and those on either side of the table split, must appear exactly
    // once; an index beyond the last row is skipped.
    for (const int row : {0, int(ReportExporter::TableRows) - 1, int(ReportExporter::TableRows), Rows - 1}) {
        QVERIFY(row >= Rows || read.count(DateTimeText(row)) == 1);
    }
    // The totals once, after the last row.
    QCOMPARE(read.count(QStringLiteral("Итого: ")), qsizetype(1));
    QCOMPARE(read.count(QStringLiteral("Входящий трафик: ")), qsizetype(1));
    // The sum in words survives the round trip with its two spaces.
    QVERIFY(read.indexOf(QStringLiteral("Итого: 1\u00A0234,00 руб. ") + OneThousandWords)
            > read.indexOf(DateTimeText(Rows - 1)));
}

// markup is what content.xml must hold between the paragraph's opening tag and </text:p> for the
// given text.
void TestReportExport::textKeptAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markup");
    // A reader folds spaces, so runs of them are counted; markup and control characters are escaped.
    QTest::newRow("two spaces") << QStringLiteral("a  b") << QStringLiteral("a <text:s text:c=\"1\"/>b");
    // In " a   ", the leading space becomes a counted space of 1, the space after a stays, and the
    // other two become a count of 2.
    QTest::newRow("leading and trailing")
        << QStringLiteral(" a   ") << QStringLiteral("<text:s text:c=\"1\"/>a <text:s text:c=\"2\"/>");
    QTest::newRow("tab and line") << QStringLiteral("a\tb\nc") << QStringLiteral("a<text:tab/>b<text:line-break/>c");
    QTest::newRow("markup") << QStringLiteral("<a href=\"x\">&") << QStringLiteral("&lt;a href=\"x\"&gt;&amp;");
    // Control characters become U+FFFD.
    QTest::newRow("control character") << QStringLiteral("a\u0007b") << QStringLiteral("a\uFFFDb");
}

// OdtWriter writes straight into an opened file: FileNew starts the document, one Insert adds the
// text, and Close finishes the archive or fills err.
void TestReportExport::textKeptAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QString, markup);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("text.odt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    OdtWriter writer(&file, DateValue::Make(2026, 12, 5));
    writer.FileNew();
    writer.Insert(text);
    QString err;
    QVERIFY2(writer.Close(err), qPrintable(err));
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    QVERIFY(unzip.waitForFinished());
    const QString content = QString::fromUtf8(unzip.readAllStandardOutput());
    // The paragraph's opening tag ends in a quoted attribute and ">", so the markup must be the
    // paragraph's whole content.
    QVERIFY2(content.contains(QStringLiteral("\">") + markup + QStringLiteral("</text:p>")), qPrintable(content));
}

// Two failures, each with its own error prefix: a folder that cannot be made, and a write past a
// file size limit.
void TestReportExport::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("error");
    QTest::newRow("folder refused") << false << QStringLiteral("не удалось создать папку");
    QTest::newRow("disk full") << true << QStringLiteral("не удалось записать файл");
}

void TestReportExport::failedWriteLeavesNoFile()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, error);
    QTemporaryDir folder;
    // A folder where a file stands cannot be made.
    const QString blocked = QDir(folder.path()).filePath(QStringLiteral("файл"));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // 50000 history rows, enough for many steps and for an archive larger than RoomBytes.
    QList<QStringList> rows(50000, {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b")});
    // In the folder row the target lies under the plain file. In the disk-full row the target is
    // the temporary folder itself, which the final check then lists.
    ExportJob job({ReportKind::History, OneDay(), rows, {}},
                  diskFull ? folder.path() : QDir(blocked).filePath(QStringLiteral("папка")),
                  ExportTitle(ReportKind::History),
                  DateValue::Make(2026, 12, 5));
    // Room for the archive's first entry only.
    constexpr rlim_t RoomBytes = 1024;
    // The limit is set only in the disk-full row and lasts until limit goes out of scope; writes
    // beyond it fail with EFBIG, as checked below.
    std::optional<FileSizeLimit> limit;
    if (diskFull) {
        limit.emplace(RoomBytes);
    }
    QString err;
    bool ok = true;
    // Steps stop at the first failure, which leaves its message in err.
    while (ok && !job.Done()) {
        ok = job.Step(err);
    }
    QVERIFY(!ok);
    QVERIFY2(err.startsWith(error), qPrintable(err));
    // The system's reason, not an unknown error.
    QVERIFY2(!diskFull || err.endsWith(qt_error_string(EFBIG)), qPrintable(err));
    // A failed job counts as done, so a caller's loop ends.
    QVERIFY(job.Done());
    // Only the blocking file remains; no partly written export is left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("файл")}));
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
