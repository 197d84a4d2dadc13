/*
 * Qt tests of Logger and of FaultReporter. Logger writes each line as the date stamp, a mark and
 * the text, ending in CRLF. FaultReporter turns a run of refused tries into one start message and
 * one end message. init pins Clock to 5 March 2003 14:20:07, so every line starts with Stamp, and
 * gives each test a fresh temporary folder; cleanup unpins the clock. A logger's Init writes a
 * start line and its destruction an exit line and an empty line. Lines that cannot be written are
 * counted and reported before the next line that gets through. The tests cause the failures with a
 * temporary file size limit, a folder put where the file should be and a lock held by another
 * process.
 */
#include "clock.h"
#include "datevalue.h"
#include "faultreporter.h"
#include "filesizelimit.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

namespace
{
// A missing or unreadable file reads as empty, so a check fails on the contents it compares, not
// on the open.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pinned clock as every line writes it: day, month and year, then the time to the second.
const QByteArray Stamp = "05/03/2003 14:20:07";
} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:

    // A new folder per test, so files from one test never reach the next, and a test can expect
    // the folder to start empty.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        Clock::SetNow(DateValue::Make(2003, 3, 5, 14, 20, 7));
    }

    // A null moment unpins the clock, so later tests are not left on this fixed time.
    void cleanup()
    {
        Clock::SetNow(QDateTime());
    }

    // "Запуск" is the first line of a new log, so the line after it is the second.
    void runOnNewFile()
    {
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        {
            // The block ends the logger before the file is read, so its exit line and the closing
            // empty line are already in the file.
            Logger log;
            QVERIFY(log.Init(name));
            QCOMPARE(log.FileName(), name);
            log.Log(QStringLiteral("Ошибка БД"), Logger::KindError);
        }
        // Three lines in a new file: the start, the error marked "!" and the exit, then the empty
        // line that closes the run.
        QCOMPARE(ReadAll(name), Stamp + " i Запуск\r\n" + Stamp + " ! Ошибка БД\r\n" + Stamp + " i Выход\r\n\r\n");
    }

    // Whatever the file held before Init is kept, and the start line comes after it.
    void initKeepsExistingLines_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("whole lines") << QByteArray("earlier run\r\n") << QByteArray("earlier run\r\n");
        // A line that an earlier run could not finish: the next one still starts a line.
        QTest::newRow("line cut short") << QByteArray("earlier r") << QByteArray("earlier r\r\n");
    }

    void initKeepsExistingLines()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, kept);
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        file.close();
        Logger log;
        QVERIFY(log.Init(name));
        // When the old text stops in the middle of a line, Init adds only CRLF, so the start line
        // still begins a line of its own.
        QCOMPARE(ReadAll(name), kept + Stamp + " i Запуск\r\n");
    }

    // Only kind 0 is marked "!". Kinds 1, 2 and 4 and a negative kind all get "i", so no value of
    // kind is refused.
    void kinds_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("error") << 0 << QByteArray("!");
        QTest::newRow("information") << 1 << QByteArray("i");
        QTest::newRow("two") << 2 << QByteArray("i");
        QTest::newRow("four") << 4 << QByteArray("i");
        QTest::newRow("negative") << -1 << QByteArray("i");
    }

    void kinds()
    {
        QFETCH(qint32, kind);
        QFETCH(QByteArray, mark);
        const QString name = m_dir->filePath(QStringLiteral("k.log"));
        Logger log;
        // SetFileName binds the file without the start line that Init writes, which is why the
        // file holds this one line alone.
        log.SetFileName(name);
        log.Log(QStringLiteral("two\nlines"), kind);
        // A line break inside the text is written as it is; only the CRLF at the end is added.
        QCOMPARE(ReadAll(name), Stamp + ' ' + mark + " two\nlines\r\n");
        // An empty name unbinds the logger.
        log.SetFileName(QString());
    }

    void deletedFileComesBackWithoutStartLine()
    {
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        Logger log;
        QVERIFY(log.Init(name));
        // After the file is deleted, the next line makes the file again, without a start line.
        QVERIFY(QFile::remove(name));
        log.Log(QStringLiteral("после"), Logger::KindInformation);
        QCOMPARE(ReadAll(name), Stamp + " i после\r\n");
    }

    void unboundLogWritesNothing()
    {
        Logger log;
        // With no file bound, Log drops the line and creates nothing in the folder.
        log.Log(QStringLiteral("lost"), Logger::KindInformation);
        QVERIFY(log.FileName().isEmpty());
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void initFailsInMissingFolder()
    {
        Logger log;
        const QString name = m_dir->filePath(QStringLiteral("missing/qmmain.log"));
        // Init into a folder that does not exist fails, leaves the name empty and puts the
        // system's reason in LastError.
        QVERIFY(!log.Init(name));
        QVERIFY(log.FileName().isEmpty());
        QCOMPARE(log.LastError(),
                 QStringLiteral("Ошибка создания файла лога '") + name + QStringLiteral("': Путь не найден"));
    }

    // A dropped line leaves its reason. The next line that gets through follows one that tells from
    // when to when lines were lost, how many and why (the owner's note is the main log's to test).
    void droppedLineTellsWhy()
    {
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        Logger log;
        QVERIFY(log.Init(name));
        QVERIFY(log.LastError().isEmpty());
        // A folder in the file's place makes every open for writing fail. Two lines are lost, at
        // 14:20:07 and 14:21:12, and LastError keeps the reason. Once the folder is gone, the
        // first line at 15:00 comes after an error line that gives both times and the count 2, and
        // LastError is empty again.
        QVERIFY(QFile::remove(name));
        QVERIFY(QDir().mkdir(name));
        log.Log(QStringLiteral("lost"), Logger::KindInformation);
        Clock::SetNow(DateValue::Make(2003, 3, 5, 14, 21, 12));
        log.Log(QStringLiteral("lost too"), Logger::KindError);
        const QString reason =
            QStringLiteral("Ошибка открытия файла '") + name + QStringLiteral("' на запись: Это папка, а не файл");
        QCOMPARE(log.LastError(), reason);
        QVERIFY(QDir().rmdir(name));
        Clock::SetNow(DateValue::Make(2003, 3, 5, 15, 0, 0));
        log.Log(QStringLiteral("kept"), Logger::KindInformation);
        log.Log(QStringLiteral("next"), Logger::KindInformation);
        QVERIFY(log.LastError().isEmpty());
        QCOMPARE(QString::fromUtf8(ReadAll(name)),
                 QStringLiteral("05/03/2003 15:00:00 ! Строки лога с 05/03/2003 14:20:07 по 05/03/2003 14:21:12 не "
                                "записаны (2): ")
                     + reason + QStringLiteral("\r\n05/03/2003 15:00:00 i kept\r\n05/03/2003 15:00:00 i next\r\n"));
    }

    // A line of length characters takes 24 + 2 × length bytes: 19 for Stamp, 3 for " i " and 2 for
    // CRLF. The set drops repeated values; for length 1, 23 + length and line - 1 are both 24. The
    // last value always leaves room for three whole lines and four bytes more. For length 1 that
    // is 3 × 25 + 7 = 82 bytes, which hold three lines of 26.
    void shortWrite_data()
    {
        QTest::addColumn<int>("length"); // characters of a line's text, two bytes each
        QTest::addColumn<int>("left");   // bytes the file may still grow by
        for (const int length : {1, 150, 5000}) {
            const int line = 23 + 2 * length;
            for (const int left : std::set<int>{0, 1, 20, 23 + length, line - 1, line, line + 1, 3 * line + 7}) {
                QTest::addRow("%d characters, %d bytes left", length, left) << length << left;
            }
        }
    }

    // The disk fills up in the middle of a line: what got in of it is taken back, the lines after
    // it are lost whole, and once there is room again every line of the file starts with its date.
    void shortWrite()
    {
        QFETCH(int, length);
        QFETCH(int, left);
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        Logger log;
        QVERIFY(log.Init(name));
        const QByteArray start = ReadAll(name);
        // U+0436 takes two bytes in UTF-8, so the text's byte count is twice its length.
        const QString text(length, QChar(0x0436));
        const QByteArray line = Stamp + " i " + text.toUtf8() + "\r\n";
        constexpr int Lines = 5;
        {
            // The limit is the file's size after the start line plus left. It is lifted when full
            // leaves the block, before the last line is logged.
            const FileSizeLimit full(QFileInfo(name).size() + left);
            for (int i = 0; i < Lines; ++i) {
                log.Log(text, Logger::KindInformation);
            }
        }
        log.Log(QStringLiteral("место есть"), Logger::KindInformation);

        // Only whole lines count: left divided by the line's size of them get in, at most 5. For
        // length 1 and 82 bytes left, 82 / 26 gives 3, so two lines are lost and the error line
        // says (2). When all five fit, no error line is written.
        const int written = qMin(Lines, left / int(line.size()));
        QByteArray expected = start + line.repeated(written);
        if (written < Lines) {
            expected += Stamp + " ! Строки лога с " + Stamp + " по " + Stamp + " не записаны ("
                        + QByteArray::number(Lines - written) + "): Ошибка записи в файл '" + name.toUtf8()
                        + "': Превышен допустимый размер файла\r\n";
        }
        expected += Stamp + " i место есть\r\n";
        // Every line of the file whole, each starting with its date.
        QCOMPARE(ReadAll(name), expected);
    }

    // The line goes through at once: no pause, and no other event runs inside Log.
    void fileHeldByAnotherProcess()
    {
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        Logger log;
        QVERIFY(log.Init(name));
        QProcess holder;
        // flock holds a lock on the file while sh runs. sh prints "locked" and then waits on its
        // input, so waitForReadyRead returns only once the lock is taken.
        holder.start(QStringLiteral("flock"),
                     {name, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo locked; read line")});
        QVERIFY(holder.waitForReadyRead(10000));
        bool eventRan = false;
        // A zero timer fires only when an event loop turns, so eventRan staying false shows that
        // Log never spins one.
        QTimer::singleShot(0, this, [&] { eventRan = true; });
        log.Log(QStringLiteral("while held"), Logger::KindInformation);
        QVERIFY(!eventRan);
        QVERIFY(ReadAll(name).endsWith(QByteArray(Stamp + " i while held\r\n")));
        // Closing sh's input ends its read, so the process exits and the lock is freed.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }

    // '+' a try served, '-' one refused: a fault says one line as it begins and one as it ends, with
    // the tries it refused.
    void faultSaidOnceEachWay_data()
    {
        // Tracing "+---+": "began" is said at the first refusal only, then "ended, 3" when the
        // next try is served, and the count is back to 0. In "-++--" the second served try says
        // nothing. The last two refusals begin a new fault with one line, which leaves 2 refused
        // tries and IsFaulty true.
        QTest::addColumn<QString>("tries");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("refusedAtTheEnd");
        QTest::newRow("no fault") << QStringLiteral("+++") << QStringList() << qint64(0);
        QTest::newRow("a fault of three tries")
            << QStringLiteral("+---+") << QStringList{QStringLiteral("! began"), QStringLiteral("i ended, 3")}
            << qint64(0);
        QTest::newRow("two faults, the second still on")
            << QStringLiteral("-++--")
            << QStringList{QStringLiteral("! began"), QStringLiteral("i ended, 1"), QStringLiteral("! began")}
            << qint64(2);
    }

    void faultSaidOnceEachWay()
    {
        QFETCH(QString, tries);
        QFETCH(QStringList, lines);
        QFETCH(qint64, refusedAtTheEnd);
        QStringList said;
        // The callback tags each line "! " when Began is true and "i " otherwise, so the list
        // records which way each line was said.
        FaultReporter fault([&said](const QString &Line, bool Began) {
            said.append((Began ? QStringLiteral("! ") : QStringLiteral("i ")) + Line);
        });
        for (const QChar try_ : tries) {
            if (try_ == QLatin1Char('+')) {
                // Served takes a function that builds the end line from the count of refused
                // tries; Refused takes one that builds the start line.
                fault.Served(
                    [](qint64 Refused) -> QString { return QStringLiteral("ended, ") + QString::number(Refused); });
            } else {
                fault.Refused([] { return QStringLiteral("began"); });
            }
        }
        QCOMPARE(said, lines);
        QCOMPARE(fault.RefusedTries(), refusedAtTheEnd);
        QCOMPARE(fault.IsFaulty(), refusedAtTheEnd > 0);
    }

private:
    // Replaced in every init, which removes the previous test's folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Builds main on QCoreApplication; the timer in the lock test needs only its event dispatcher.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
