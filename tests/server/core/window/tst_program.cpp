/*
 * Tests the program's start-up and shutdown in two ways: by running Program inside this process
 * through Start, and by running the built executable as a child QProcess. It then checks the
 * window, the database catalog, the boxes that MessageBox records and the entries of the main log.
 * Options turns a TestDatabase into ProgramOptions. ProgramEnvironment turns those options into
 * the environment a child reads, pointing ODBC at the empty configuration from initTestCase. Every
 * call to Options gives the same instance key, so tests that start an instance of their own add a
 * suffix to it.
 */
#include "connection.h"
#include "controls/smartcontrolscontainer.h"
#include "core/backgrounderror.h"
#include "core/clientprotocol.h"
#include "core/mainlog.h"
#include "core/widgets/messagebox.h"
#include "core/widgets/registryserilize.h"
#include "core/window/mainform.h"
#include "core/window/mainframe.h"
#include "core/window/program.h"
#include "datafolder.h"
#include "entitylib.h"
#include "mainlogtext.h"
#include "socketctl.h"
#include "testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>

// Each slot is one test case, run in the order declared; each slot ending in _data feeds rows to
// the slot of the same name without that ending.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void logSwitch_data();
    void logSwitch();
    // First: once this process holds the instance lock it keeps it.
    void secondInstanceAndTermination();
    void startsOnAnEmptyDatabase();
    void indexesTheLookupsOfEveryRefresh();
    void databaseThatCannotBeOpened_data();
    void databaseThatCannotBeOpened();
    void unknownDataSourceAtStart();
    void runScriptKeepsToTheEmbeddedFile();
    void listenerThatCannotStart();
    void signalEndsTheStartUpBox();
    void signalEndsTheWindowsBox();
    void signalKeepsTheLayouts();
    void windowComesBeforeTheClients();

private:
    // Gives the same instance key on every call within this process.
    ProgramOptions Options(const TestDatabase &Database) const;
    // Port is passed apart from the options because a child is probed on it from outside.
    QProcessEnvironment ProgramEnvironment(const ProgramOptions &Options, quint16 Port) const;

    // Used as the XDG configuration home both by this process and by every child started with
    // ProgramEnvironment, and removed when the test object is destroyed.
    QTemporaryDir m_config;
    // An ODBC configuration that lists nothing, for the program started as a process: the
    // machine's /etc/odbc.ini may well hold the club's "QuillmarshDB".
    QTemporaryDir m_odbc;
};

void TestProgram::initTestCase()
{
    // Set before any Program starts, so whatever it stores under the XDG configuration home goes
    // into the temporary folder rather than the user's.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Opening for writing creates the file empty, and the QFile closes it when it goes out of
    // scope, so ODBC finds a configuration that defines no data source.
    QFile odbcIni(m_odbc.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(odbcIni.open(QIODevice::WriteOnly));
}

void TestProgram::cleanup()
{
    // Draining the records after each test keeps a box shown by one test from being counted by the
    // TakeRecords of the next.
    MessageBox::TakeRecords();
}

ProgramOptions TestProgram::Options(const TestDatabase &Database) const
{
    // Data source, credentials and folder come from the test database and the schema from the
    // build's test schema. The instance key ends in this process's id, so another test process
    // gets a different key.
    ProgramOptions options;
    options.DataBase = Database.DataSource();
    options.UserName = Database.UserName();
    options.Password = Database.Password();
    options.SchemaFile = QStringLiteral(QM_TEST_SCHEMA);
    options.DataFolder = Database.FolderPath();
    options.InstanceKey = QStringLiteral("quillmarsh-test-") + QString::number(QCoreApplication::applicationPid());
    options.ListenerPort = 0;
    options.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    return options;
}

QProcessEnvironment TestProgram::ProgramEnvironment(const ProgramOptions &Options, quint16 Port) const
{
    // Starts from this process's variables and overrides only what the child must see differently.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), m_odbc.filePath(QStringLiteral("odbc.ini")));
    environment.insert(QStringLiteral("ODBCSYSINI"), m_odbc.path());
    // The offscreen platform lets the child make its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // The data folder, instance key, address and port give the child the same setup an in-process
    // Program gets from Options.
    environment.insert(QStringLiteral("QUILLMARSH_DATA_FOLDER"), Options.DataFolder);
    environment.insert(QStringLiteral("QUILLMARSH_INSTANCE_KEY"), Options.InstanceKey);
    environment.insert(QStringLiteral("QUILLMARSH_BIND_ADDRESS"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("QUILLMARSH_PORT"), QString::number(Port));
    return environment;
}

void TestProgram::logSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("logging");
    // HasLogSwitch matches the switch in any case and anywhere inside one argument, so the path
    // /tmp/a-logbook counts as a switch. A switch spread over two arguments does not count.
    QTest::newRow("none") << QStringList{QStringLiteral("quillmarsh")} << false;
    QTest::newRow("lower case") << QStringList{QStringLiteral("quillmarsh"), QStringLiteral("-log")} << true;
    QTest::newRow("capitals") << QStringList{QStringLiteral("quillmarsh"), QStringLiteral("-LOG")} << true;
    QTest::newRow("inside an argument") << QStringList{QStringLiteral("quillmarsh"), QStringLiteral("/tmp/a-logbook")}
                                        << true;
    QTest::newRow("split over two") << QStringList{QStringLiteral("quillmarsh"),
                                                   QStringLiteral("-lo"),
                                                   QStringLiteral("g")}
                                    << false;
    // The path contains the switch, but logSwitch removes the first entry, so the list searched
    // here is empty.
    QTest::newRow("program name only") << QStringList{QStringLiteral("/opt/x-log/quillmarsh")} << false;
}

void TestProgram::logSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, logging);
    // mid(1) removes the program name, as argv[0] would hold it, before the arguments are
    // searched.
    QCOMPARE(Program::HasLogSwitch(arguments.mid(1)), logging);
}

void TestProgram::startsOnAnEmptyDatabase()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    {
        // The inner block ends the Program's life before the log is read, and the checks below
        // expect its exit entry to be there by then.
        Program program(Options(database));
        QVERIFY(program.Start({QStringLiteral("quillmarsh"), QStringLiteral("-LOG")}));
        // The -LOG argument turns logging on during Start; its capitals are accepted as logSwitch
        // shows.
        QVERIFY(LoggingEnabled());
        QVERIFY(program.Window()->isVisible());
        QCOMPARE(program.Window()->CurrentKey(), QStringLiteral("MainFrame"));
        QString err;
        const auto table = Rollstrake::Root::StartedRoot()->Tables()->Item(QStringLiteral("Config"));
        // 12 is the number of Config records this start leaves in a database that was empty before
        // it.
        QCOMPARE(table->GetDBRecords(nullptr, err)->Count(), 12);
        QVERIFY(program.Window()->close());
    }
    const QStringList lines = MainLogEntries();
    QCOMPARE(lines.first(), QStringLiteral("i Запуск"));
    // The database in use comes right after the start line.
    const QString inUse = TestDatabase::IsOdbc()
                              ? QStringLiteral("i База данных: источник данных ODBC '%1', драйвер "
                                               "'PostgreSQL Unicode' \\(psqlodbcw\\.so .+\\), СУБД PostgreSQL .+")
                              : QStringLiteral("i База данных: SQLite, файл '%1'");
    // anchoredPattern makes the whole entry match, and escape keeps the data source path's own
    // characters, such as its dots, literal inside the pattern.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(inUse.arg(QRegularExpression::escape(database.DataSource()))));
    QVERIFY2(pattern.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(lines.last(), QStringLiteral("i Выход"));
    // Logging is process-wide state, so it is switched off to keep it from carrying into the
    // following tests.
    SetLoggingEnabled(false);
}

void TestProgram::indexesTheLookupsOfEveryRefresh()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    // The index names are read from pg_indexes of the current schema under ODBC, and from
    // sqlite_master under SQLite.
    const QString catalog = TestDatabase::IsOdbc()
                                ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname=current_schema()")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'");
    // The second start finds both indexes and logs no failure.
    for (int run = 0; run < 2; ++run) {
        // Each run makes a new Program on the same database, so the second run finds the indexes
        // left by the first.
        Program program(Options(database));
        QVERIFY(program.Start({QStringLiteral("quillmarsh")}));
        // The query goes through the connection the running Program opened, so it sees the tables
        // that start-up created.
        QSqlQuery query = Rollstrake::Connection::Current()->NewQuery();
        QVERIFY(query.exec(catalog));
        QStringList names;
        while (query.next()) {
            names << query.value(0).toString();
        }
        QVERIFY2(names.contains(QStringLiteral("IX_Seances_Computer_EndDate")), qPrintable(names.join(u' ')));
        QVERIFY2(names.contains(QStringLiteral("IX_NightReserves_Computer_NightDate")), qPrintable(names.join(u' ')));
        QVERIFY(program.Window()->close());
    }
    const QStringList lines = MainLogEntries();
    // No entry about an index, and none reporting something not found, may appear in either run.
    QCOMPARE(lines.filter(QStringLiteral("индекс")), QStringList());
    QCOMPARE(lines.filter(QStringLiteral("не найден")), QStringList());
}

void TestProgram::databaseThatCannotBeOpened_data()
{
    QTest::addColumn<bool>("openFails");
    // false keeps the database but points the schema at a file that does not exist. true keeps the
    // schema and makes the database itself fail to open.
    QTest::newRow("schema file missing") << false;
    QTest::newRow("database not opened") << true;
}

// The reason goes to the main log as well as to its box, which no one may be there to read.
void TestProgram::databaseThatCannotBeOpened()
{
    QFETCH(bool, openFails);
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    ProgramOptions options = Options(database);
    if (!openFails) {
        options.SchemaFile = database.FolderPath() + QStringLiteral("/missing.dbs");
    } else if (TestDatabase::IsOdbc()) {
        // Under ODBC the database fails on its credentials; under SQLite it fails on a file in a
        // folder that does not exist.
        options.Password = QStringLiteral("wrong password");
    } else {
        options.DataBase = database.FolderPath() + QStringLiteral("/missing/test.sqlite");
    }
    // The Ok answer is queued so that the critical box returns without waiting for a click.
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    {
        Program program(options);
        // A failed start gives false, exit code 1 and no window at all.
        QVERIFY(!program.Start({QStringLiteral("quillmarsh")}));
        QCOMPARE(program.ExitCode(), 1);
        QVERIFY(!program.Window());
    }
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
    QVERIFY(!boxes.first().Text.isEmpty());
    // On one line, as every box's text is logged.
    QVERIFY2(MainLogText().contains(QStringLiteral(" ! ") + boxes.first().Text.simplified() + QStringLiteral("\r\n")),
             qPrintable(MainLogText()));
    const QStringList lines = MainLogEntries();
    // Even on a failed start the database entry comes second, right after the start entry.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("i База данных: ")), qPrintable(lines.at(1)));
    QCOMPARE(lines.last(), QStringLiteral("i Выход"));
}

// A data source of the operator's own that unixODBC does not know (a misspelt name) is shown in a box
// with the log's line before the window opens; the program then goes on, on the embedded file. An
// empty configuration shows none (runScriptKeepsToTheEmbeddedFile: unixODBC keeps the first
// ODBCSYSINI of a process).
void TestProgram::unknownDataSourceAtStart()
{
    // The one section defined here is not the data source that options.DataBase names below.
    const QByteArray odbcIni("[QuilmarshDB]\nDriver=PostgreSQL Unicode\n");
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    QTemporaryDir odbc;
    QFile ini(odbc.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(odbcIni) == odbcIni.size());
    ini.close();
    // qgetenv gives a null array for an unset variable, which the restore lambda uses to unset it
    // again rather than set it empty.
    const QByteArray oldIni = qgetenv("ODBCINI");
    const QByteArray oldSysIni = qgetenv("ODBCSYSINI");
    qputenv("ODBCINI", ini.fileName().toUtf8());
    qputenv("ODBCSYSINI", odbc.path().toUtf8());
    ProgramOptions options = Options(database);
    options.DataBase = QStringLiteral("QuillmarshDB");
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    {
        Program program(options);
        const bool started = program.Start({QStringLiteral("quillmarsh")});
        // The variables are put back right after Start and before any QVERIFY. A failing check
        // returns early, so this order keeps later tests from running with this temporary
        // configuration.
        const auto restore = [](const char *Name, const QByteArray &Value) {
            Value.isNull() ? qunsetenv(Name) : qputenv(Name, Value);
        };
        restore("ODBCINI", oldIni);
        restore("ODBCSYSINI", oldSysIni);
        QVERIFY(started);
        QVERIFY(program.Window()->isVisible());
        // The box waits for no click before the window runs.
        QVERIFY(BackgroundErrorShown());
        // The box closes by itself, so the wait ends without an answer being given to it.
        QTRY_VERIFY(!BackgroundErrorShown());
        QVERIFY(program.Window()->close());
    }
    // The expected entry names the SQLite file inside the data folder, named after the data
    // source, then the unknown name and both ODBC paths that were in effect.
    const QString line = QStringLiteral("База данных: SQLite, файл '") + options.DataFolder
                         + QStringLiteral("/QuillmarshDB.sqlite' (источник данных ODBC 'QuillmarshDB' неизвестен "
                                          "unixODBC; ODBCINI='")
                         + ini.fileName() + QStringLiteral("', ODBCSYSINI='") + odbc.path() + QStringLiteral("')");
    // Entry 1 is the one right after the start entry.
    QCOMPARE(MainLogEntries().at(1), QStringLiteral("i ") + line);
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().Icon, QMessageBox::Critical);
    QCOMPARE(boxes.first().Title, QStringLiteral("Ошибка!"));
    QCOMPARE(boxes.first().Text, line);
}

// scripts/run's environment starts the program on its embedded file although the home folder
// holds a data source of the program's name, and with no box: its window comes up and listens.
void TestProgram::runScriptKeepsToTheEmbeddedFile()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    ProgramOptions options = Options(database);
    // Not this process's instance, which an earlier test holds.
    options.InstanceKey += QStringLiteral("-run");
    // This HOME holds a user-level .odbc.ini that defines the program's data source name, which
    // the child must still not use.
    QTemporaryDir home;
    QFile userIni(home.filePath(QStringLiteral(".odbc.ini")));
    QVERIFY(userIni.open(QIODevice::WriteOnly));
    userIni.write("[QuillmarshDB]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nServername=127.0.0.1\n"
                  "Port=1\nDatabase=quillmarsh\n");
    userIni.close();
    // Listening on a port chosen by the system and then closing it gives a port that was free at
    // that moment, for the child to listen on.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcessEnvironment environment = ProgramEnvironment(options, port);
    environment.insert(QStringLiteral("HOME"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // After -c, the word run becomes $0, and then $1 is the scripts folder, $2 a folder under the
    // temporary HOME and $3 the executable. exec replaces bash with the program, so the process id
    // below is the program's and SIGTERM reaches it.
    program.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral("source \"$1/embedded-database\" && quillmarsh_embedded_database \"$2\" && exec \"$3\""),
         QStringLiteral("run"),
         QStringLiteral(QUILLMARSH_SCRIPTS),
         home.filePath(QStringLiteral("odbc")),
         QStringLiteral(QUILLMARSH_EXE)});
    QVERIFY(program.waitForStarted());
    // Pointing this process at the child's data folder lets MainLogEntries read the entries the
    // child writes there.
    DataFolder::SetDataFolder(options.DataFolder);
    // The child counts as loaded once a connection to its port succeeds. Each try waits up to 200
    // ms, and all the tries together wait up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
            return socket.waitForConnected(200);
        }(),
        20000);
    // Entry 1 is read while the child still runs, before it is stopped.
    const QString inUse = MainLogEntries().value(1);
    // SIGTERM asks for the program's normal exit. If that takes more than 10 s, kill ends the
    // child so the test cannot hang.
    if (program.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    }
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(
        inUse.startsWith(QStringLiteral("i База данных: SQLite, файл '") + options.DataFolder
                         + QStringLiteral("/QuillmarshDB.sqlite' (источник данных ODBC 'QuillmarshDB' неизвестен")),
        qPrintable(inUse));
    // Exit code 0 shows that the SIGTERM ended the child by its normal path.
    QCOMPARE(program.exitCode(), 0);
}

// The child holds the instance key shared with Options. An in-process Program with the same key
// must then refuse to start, with exit code 0 and no started root, and leave the child running.
void TestProgram::secondInstanceAndTermination()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    const ProgramOptions options = Options(database);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    const quint16 port = probe.serverPort();
    probe.close();

    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(options, port));
    first.start(QStringLiteral(QUILLMARSH_EXE), {});
    QVERIFY(first.waitForStarted());
    // Loaded once it listens for the client computers.
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
            return socket.waitForConnected(200);
        }(),
        20000);

    // Both instances use one data folder, so the refused instance and the child write to the same
    // main log.
    DataFolder::SetDataFolder(options.DataFolder);
    {
        // The block destroys the refused Program before the log is read, so its exit entry is
        // already there.
        Program second(options);
        QVERIFY(!second.Start({QStringLiteral("quillmarsh")}));
        QCOMPARE(second.ExitCode(), 0);
        // The refused instance started no database root.
        QVERIFY(!Rollstrake::Root::StartedRoot());
    }
    QCOMPARE(first.state(), QProcess::Running);
    // The name that unixODBC does not know is said with the file used instead.
    QCOMPARE(MainLogEntries(),
             (QStringList{QStringLiteral("i Запуск"),
                          QStringLiteral("i База данных: SQLite, файл '") + options.DataFolder
                              + QStringLiteral("/QuillmarshDB.sqlite' (источник данных ODBC 'QuillmarshDB' неизвестен "
                                               "unixODBC; ODBCINI='")
                              + m_odbc.filePath(QStringLiteral("odbc.ini")) + QStringLiteral("', ODBCSYSINI='")
                              + m_odbc.path() + QStringLiteral("')"),
                          QStringLiteral("i Запуск"),
                          QStringLiteral("i Программа уже запущенна!"),
                          QStringLiteral("i Выход")}));

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    // Up to 10 s for the child to end on SIGTERM, and the end must be a normal exit with code 0.
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(MainLogEntries().last(), QStringLiteral("i Выход"));
    // Six entries: the five above plus the child's own exit entry.
    QCOMPARE(MainLogEntries().size(), 6);
}

void TestProgram::listenerThatCannotStart()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    // This process keeps the port open, so the Program's listener cannot bind to it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    ProgramOptions options = Options(database);
    options.ListenerPort = taken.serverPort();
    MessageBox::PrepareAnswer(QMessageBox::Ok);
    {
        Program program(options);
        QVERIFY(!program.Start({QStringLiteral("quillmarsh")}));
        // A listener failure ends Start with exit code 1.
        QCOMPARE(program.ExitCode(), 1);
    }
    const auto boxes = MessageBox::TakeRecords();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().Text.startsWith(QStringLiteral("Не удалось запустить прослушиватель: ")));
    const QStringList lines = MainLogEntries();
    // Four entries: the start entry, the database entry, the failure logged as the box text after
    // "! ", and the exit entry.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2), QStringLiteral("! ") + boxes.first().Text);
    QCOMPARE(lines.last(), QStringLiteral("i Выход"));
}

// The installed program with its client port taken: the box names the port in Russian, and a
// SIGTERM while it is open ends the program as it does elsewhere.
void TestProgram::signalEndsTheStartUpBox()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    ProgramOptions options = Options(database);
    // This process may hold the instance lock of its own key already.
    options.InstanceKey += QStringLiteral("-box");
    // Pointing this process at the child's data folder lets MainLogEntries read the entries the
    // child writes.
    DataFolder::SetDataFolder(options.DataFolder);
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(options, taken.serverPort()));
    program.start(QStringLiteral(QUILLMARSH_EXE), {});
    QVERIFY(program.waitForStarted());
    // The box opens right after its text is logged; signals are read in its loop.
    QTRY_VERIFY_WITH_TIMEOUT(MainLogEntries().size() >= 3, 20000);
    // Entry 2, after the start and database entries, is the failure logged just before its box
    // opens.
    const QString failure = MainLogEntries().at(2);
    const QString expected = QStringLiteral("! Не удалось запустить прослушиватель: порт %1: ").arg(taken.serverPort());
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    // The English word "address" must not appear in the failure text.
    QVERIFY2(!failure.contains(QStringLiteral("address")), qPrintable(failure));
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1 is the start failure's code, and it holds even though a signal closed the box.
    QCOMPARE(program.exitCode(), 1);
    // Nothing but the exit entry follows the failure.
    QCOMPARE(MainLogEntries().mid(2), (QStringList{failure, QStringLiteral("i Выход")}));
}

// A question of the running window is open when SIGTERM comes: the box goes as if cancelled, and
// the window unloads as it does on a SIGTERM without a box.
void TestProgram::signalEndsTheWindowsBox()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    Program program(Options(database));
    QVERIFY(program.Start({QStringLiteral("quillmarsh")}));
    // A zero-delay timer runs once Question's modal loop is running, so the signal arrives while
    // the box is open.
    QTimer::singleShot(0, this, [] { ::raise(SIGTERM); });
    const auto answer = MessageBox::Question(program.Window(),
                                             QStringLiteral("Quillmarsh"),
                                             QStringLiteral("Выключить все компьютеры?"));
    // Any answer but Yes counts, as a cancelled box gives.
    QVERIFY(answer != QMessageBox::Yes);
    // The unload finishes after the box returns, so the check is retried until it holds.
    QTRY_VERIFY(program.Window()->IsUnloaded());
    QCOMPARE(MainLogEntries().last(), QStringLiteral("i Выход"));
}

// SIGTERM closes as the close box does: the separators moved since the start are kept without a
// save, and one of a page never opened keeps what an earlier run stored.
void TestProgram::signalKeepsTheLayouts()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    // This value is stored before Start, as an earlier run would have stored it.
    RegistrySerilize::SaveContainerValue(QStringLiteral("AutorunClientsInfo"), QStringLiteral("1900"));
    // These are registry key names with the positions to move their separators to. The values
    // differ from each other so that a mixed-up save would show.
    const QHash<QString, qint32> moved = {{QStringLiteral("DesktopSeparator"), 2010},
                                          {QStringLiteral("SettingsSeparator"), 2505}};
    Program program(Options(database));
    QVERIFY(program.Start({QStringLiteral("quillmarsh")}));
    // The desktop view is opened so that its separator exists to be moved.
    QVERIFY(program.Window()->ShowModeFrame(QStringLiteral("DesktopFrame")));
    for (auto *bar : program.Window()->findChildren<SmartControlsContainer *>()) {
        // Each container is matched by the registry key name it saves under.
        if (moved.contains(bar->RegKeyName())) {
            bar->SetSeparatorPosition(moved.value(bar->RegKeyName()));
        }
    }
    ::raise(SIGTERM);
    // Unloading runs from the program's signal handling, so the test waits for it before reading
    // the stored values.
    QTRY_VERIFY(program.Window()->IsUnloaded());
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        QCOMPARE(RegistrySerilize::GetContainerValue(it.key()), QString::number(it.value()));
    }
    QCOMPARE(RegistrySerilize::GetContainerValue(QStringLiteral("AutorunClientsInfo")), QStringLiteral("1900"));
}

// A client computer that accepts the server's connection and never answers: the window is on the
// screen before the first client dialog of start-up begins, and the status polls wait a full
// interval after it appeared.
void TestProgram::windowComesBeforeTheClients()
{
    TestDatabase database;
    QVERIFY2(database.IsReady(), qPrintable(database.Error()));
    // An address of this process alone, at a port below the range of outgoing connections.
    const QHostAddress client(QStringLiteral("127.0.0.%1").arg(2 + QCoreApplication::applicationPid() % 250));
    constexpr int FirstPort = 20000;
    constexpr int Ports = 12000;
    QTcpServer silent;
    ProgramOptions options = Options(database);
    for (int attempt = 0; attempt < 100 && !silent.isListening(); ++attempt) {
        const auto port = quint16(FirstPort + QRandomGenerator::global()->bounded(Ports));
        QTcpServer server;
        if (server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port)) {
            server.close();
            if (silent.listen(client, port)) {
                options.ListenerPort = port;
            }
        }
    }
    QVERIFY(silent.isListening());
    {
        // A first run stores computer 1 at the client address, so that the second start has a
        // client to contact.
        Program first(options);
        QVERIFY(first.Start({QStringLiteral("quillmarsh")}));
        const auto computers = Rollstrake::Root::StartedRoot()->Tables()->Item(QStringLiteral("Computers"));
        const auto record = computers->GetNewRecord();
        record->DBFields()->Item(QStringLiteral("Num"))->SetValue(1);
        record->DBFields()->Item(QStringLiteral("IP"))->SetValue(client.toString());
        QString err;
        QVERIFY2(record->Update(err), qPrintable(err));
        QVERIFY(first.Window()->close());
    }
    QList<QTcpSocket *> held;
    bool shownWhenAsked = false;
    Program program(options);
    // Each accepted connection is kept open and never answered, so the client dialog waits. The
    // lambda also records whether the window was already visible when the connection arrived.
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            held.append(socket);
            shownWhenAsked = program.Window() && program.Window()->isVisible();
        }
    });
    QVERIFY(program.Start({QStringLiteral("quillmarsh")}));
    MainForm *window = program.Window();
    QVERIFY(window->isVisible());
    // Right after Start, the status timer runs at its full interval and no dialog is in progress.
    // So Start itself did not contact the client.
    QVERIFY(window->StatusCheckInterval()->isActive());
    QCOMPARE(window->StatusCheckInterval()->interval(), MainForm::StatusCheckIntervalMs);
    QCOMPARE(window->Protocol()->DialogsInProgress(), 0);
    QCOMPARE(held.size(), 0);
    // A timeout of 1 makes the unanswered dialog give up soon instead of after the usual wait.
    window->Control()->SetAnswerTimeout(1);
    QTRY_COMPARE(held.size(), 1);
    // The window was visible when the first connection came.
    QVERIFY(shownWhenAsked);
    // The dialog ends on its timeout and leaves no dialog in progress.
    QTRY_COMPARE(window->Protocol()->DialogsInProgress(), 0);
    QCOMPARE(window->Computers()->UserState(1), -3);
    QVERIFY(window->close());
    qDeleteAll(held);
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
