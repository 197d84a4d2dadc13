/*
 * Checks the main log and the per-connection logs against the files they write into a fresh
 * temporary data folder, with the clock pinned so every line's stamp equals Stamp. init points the
 * data folder at a new temporary directory and turns logging on before each test, and cleanup
 * releases the connection logs and the main log and drains the recorded message boxes. Files are
 * compared byte for byte: a stamp, a one-letter kind, the text and CRLF, with a start line when a
 * log opens and an exit line plus an empty line when it is released. The rotation test runs the
 * system logrotate on a rewritten example configuration and checks that writing goes on in fresh
 * files.
 */
#include "clock.h"
#include "core/mainlog.h"
#include "core/waitingtraffic.h"
#include "core/widgets/messagebox.h"
#include "datafolder.h"
#include "datevalue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Returns the whole file, or an empty array when it cannot be opened, so a missing log compares as
// empty instead of stopping the test.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stamp of every line while init pins the clock at 10:00 on 1 February 2004; the day comes
// first, so 2004-02-01 prints as 01/02/2004.
const QByteArray Stamp = "01/02/2004 10:00:00";
} // namespace

class TestMainLog : public QObject
{
    Q_OBJECT

private slots:

    void init()
    {
        // A new temporary directory per test; assigning it destroys the previous one, which
        // removes that directory and the logs in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        DataFolder::SetDataFolder(m_dir->path());
        Clock::SetNow(DateValue::Make(2004, 2, 1, 10));
        // Logging is on for every test unless the test turns it off, as eventsIgnoredWithoutSwitch
        // does.
        SetLoggingEnabled(true);
    }

    void cleanup()
    {
        // Releasing here closes any log a test left open and writes its exit line before init
        // replaces the folder.
        ReleaseConnectionLogs();
        ReleaseMainLog();
        // Drains the recorded boxes so the next test counts from zero.
        MessageBox::TakeRecords();
    }

    void mainLogInDataFolder()
    {
        QVERIFY(InitMainLog());
        MainLog().Log(QStringLiteral("Программа уже запущенна!"), Logger::KindInformation);
        // Release writes the exit line and the empty line, so the file is read only after it.
        ReleaseMainLog();
        QCOMPARE(ReadAll(m_dir->filePath(QStringLiteral("qmmain.log"))),
                 Stamp + " i Запуск\r\n" + Stamp + " i Программа уже запущенна!\r\n" + Stamp + " i Выход\r\n\r\n");
        // After release the main log names no file.
        QVERIFY(MainLog().FileName().isEmpty());
    }

    void mainLogThatCannotBeCreated()
    {
        // The data folder now names a subfolder that does not exist, so qmmain.log cannot be
        // created there.
        DataFolder::SetDataFolder(m_dir->filePath(QStringLiteral("missing")));
        // An answer is prepared before the call that shows the box.
        MessageBox::PrepareAnswer(QMessageBox::Ok);
        QVERIFY(!InitMainLog());
        const QList<MessageBox::Record> boxes = MessageBox::TakeRecords();
        // The failure shows exactly one critical box with the file's name in its text.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
        QCOMPARE(boxes.first().Title, QStringLiteral("Ошибка!"));
        QCOMPARE(boxes.first().Text, QStringLiteral("Невозможно создать файл лога 'qmmain.log'!"));
    }

    void reusedConnectionNumberSharesOneFile()
    {
        // Kind 4 prints as "i" and kind 1 as "!"; both events name connection 3.
        LogProxyEvent(QStringLiteral("GET http://a/"), 4, 3);
        LogProxyEvent(QStringLiteral("refused"), 1, 3);
        // Both events share one entry keyed "C3" and one file, ProxyLog/Proxy3.log, which has a
        // single start line.
        QCOMPARE(ProxyLogs().size(), size_t(1));
        QVERIFY(ProxyLogs().count(QStringLiteral("C3")));
        ReleaseConnectionLogs();
        QCOMPARE(ReadAll(m_dir->filePath(QStringLiteral("ProxyLog/Proxy3.log"))),
                 Stamp + " i Запуск\r\n" + Stamp + " i GET http://a/\r\n" + Stamp + " ! refused\r\n" + Stamp
                     + " i Выход\r\n\r\n");
    }

    void socketConnectionLog()
    {
        // Socket connection events for connection 12 go to wslog/qmwscon12.log and never enter the
        // proxy logs.
        LogConnectionEvent(QStringLiteral("connected"), 4, 12);
        QVERIFY(ReadAll(m_dir->filePath(QStringLiteral("wslog/qmwscon12.log"))).endsWith(" i connected\r\n"));
        QVERIFY(ProxyLogs().empty());
    }

    void eventsIgnoredWithoutSwitch()
    {
        // With logging off, neither kind of event opens a log, and the ProxyLog folder is not even
        // created.
        SetLoggingEnabled(false);
        LogProxyEvent(QStringLiteral("x"), 4, 1);
        LogConnectionEvent(QStringLiteral("x"), 4, 1);
        QVERIFY(ProxyLogs().empty() && ConnectionLogs().empty());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("ProxyLog"))));
    }

    void unmakeableFolderDropsTheLine()
    {
        // A plain file named ProxyLog stands where the folder has to be made, so opening the proxy
        // log fails.
        const QString blocker = m_dir->filePath(QStringLiteral("ProxyLog"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LogProxyEvent(QStringLiteral("lost"), 4, 1);
        // The failed line is dropped and nothing is cached, so once the blocker is gone the next
        // event opens the log normally.
        QVERIFY(ProxyLogs().empty());
        QVERIFY(QFile::remove(blocker));
        LogProxyEvent(QStringLiteral("kept"), 4, 1);
        QCOMPARE(ProxyLogs().size(), size_t(1));
    }

    // The line after lines were lost (its form is the logger's to test) tells the most traffic
    // figures that waited meanwhile; the next gap counts afresh.
    void lostLinesTellWaitingTraffic()
    {
        QVERIFY(InitMainLog());
        qint64 rows = 0;
        // The source reports whatever rows holds when it is asked; its name appears in the waiting
        // line.
        const WaitingTraffic source(QStringLiteral("строки Traffic"), [&] { return rows; });
        const QString name = m_dir->filePath(QStringLiteral("qmmain.log"));
        // Two gaps: in the first, 7 and then 3 wait and the line afterwards reports 7, the larger;
        // in the second only 2 waits and 2 is reported, not 7, because the count starts afresh.
        for (const QList<qint64> &gap : {QList<qint64>{7, 3}, QList<qint64>{2}}) {
            // Replacing the log file with a directory of the same name makes every write during
            // the gap fail.
            QVERIFY(QFile::remove(name) && QDir().mkdir(name));
            for (const qint64 each : gap) {
                rows = each;
                MainLog().Log(QStringLiteral("lost"), Logger::KindError);
            }
            // Removing the directory lets the next line create the file again.
            QVERIFY(QDir().rmdir(name));
            MainLog().Log(QStringLiteral("back"), Logger::KindInformation);
            // The file must end with the waiting line, carrying gap.first() (the largest figure in
            // both gaps), followed directly by the "back" line.
            QVERIFY(ReadAll(name).endsWith(QByteArray(
                QStringLiteral("Ждали записи в базу данных: строки Traffic — %1\r\n").arg(gap.first()).toUtf8() + Stamp
                + " i back\r\n")));
        }
    }

    void rotation_data()
    {
        // What takes the place of "nocreate" in the example configuration; nothing: as it stands.
        QTest::addColumn<QString>("way");
        // An empty way leaves "nocreate" in the configuration.
        QTest::newRow("moved away") << QString();
        QTest::newRow("moved, an empty file made") << QStringLiteral("create");
        QTest::newRow("copied and truncated") << QStringLiteral("copytruncate");
    }

    // Debian's logrotate with the example configuration of the scripts: the main log and the
    // proxy's traces go on into fresh files, the lines before stay in the rotated ones.
    void rotation()
    {
        QFETCH(QString, way);
        // With a path list given, findExecutable searches only /usr/sbin.
        const QString logrotate =
            QStandardPaths::findExecutable(QStringLiteral("logrotate"), {QStringLiteral("/usr/sbin")});
        QVERIFY2(!logrotate.isEmpty(), "logrotate is missing (scripts/install-deps installs it)");
        QFile example(QStringLiteral(LOGROTATE_EXAMPLE));
        QFile config(m_dir->filePath(QStringLiteral("rotate.conf")));
        QVERIFY(example.open(QIODevice::ReadOnly) && config.open(QIODevice::WriteOnly));
        // Paths under /opt/quillmarsh in the example are redirected into the temporary data
        // folder.
        QString text = QString::fromUtf8(example.readAll()).replace(QStringLiteral("/opt/quillmarsh"), m_dir->path());
        // For a non-empty way, "nocreate" is replaced by it, which gives the three rotation
        // styles.
        config.write((way.isEmpty() ? text : text.replace(QStringLiteral("nocreate"), way)).toUtf8());
        config.close();

        // One line goes into each log before rotation so that the rotated copies have something to
        // check.
        QVERIFY(InitMainLog());
        MainLog().Log(QStringLiteral("before"), Logger::KindInformation);
        LogProxyEvent(QStringLiteral("before"), 4, 1);
        QProcess rotate;
        // -f forces rotation whatever the schedule, and -s keeps logrotate's state file inside the
        // temporary folder.
        rotate.start(
            logrotate,
            {QStringLiteral("-f"), QStringLiteral("-s"), m_dir->filePath(QStringLiteral("state")), config.fileName()});
        // Waits at most 60 seconds; a non-zero exit code puts logrotate's standard error into the
        // failure message.
        QVERIFY(rotate.waitForFinished(60000));
        QVERIFY2(rotate.exitCode() == 0, rotate.readAllStandardError().constData());
        MainLog().Log(QStringLiteral("after"), Logger::KindInformation);
        LogProxyEvent(QStringLiteral("after"), 4, 1);
        // For all three styles, each live log must hold only the "after" line, and its .1 copy
        // must end with the "before" line.
        for (const QString &log : {QStringLiteral("qmmain.log"), QStringLiteral("ProxyLog/Proxy1.log")}) {
            QCOMPARE(ReadAll(m_dir->filePath(log)), Stamp + " i after\r\n");
            QVERIFY(ReadAll(m_dir->filePath(log + QStringLiteral(".1"))).endsWith(QByteArray(Stamp + " i before\r\n")));
        }
    }

private:
    // Held by pointer so that init can replace it with a new directory for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestMainLog)
#include "tst_mainlog.moc"
