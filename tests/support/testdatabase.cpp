/*
 * Prepares a database for one test. On SQLite it only picks a file path inside a fresh temporary
 * folder. On ODBC the constructor reads the credentials and calls OwnDatabase, which creates or
 * reuses the suite's PostgreSQL database once per process and repoints QM_TEST_ODBC_DSN at it. It
 * then empties that database with DropAllTables, and the outcome lands in m_ready and m_error.
 * StopServer and StartServer run shell commands named by the environment, and ServerRestart's
 * destructor restarts a server that a test left stopped.
 */
#include "testdatabase.h"

#include "odbcini.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

TestDatabase::TestDatabase()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (!IsOdbc()) {
        m_dataSource = m_folder.filePath(QStringLiteral("test.sqlite"));
        m_ready = true;
        return;
    }
    m_userName = qEnvironmentVariable("QM_TEST_ODBC_USER");
    m_password = qEnvironmentVariable("QM_TEST_ODBC_PASSWORD");
    if (qEnvironmentVariable("QM_TEST_ODBC_DSN").isEmpty()) {
        m_error = QStringLiteral("QM_TEST_ODBC_DSN is not set (run through scripts/test or pg-fixture)");
        return;
    }
    // This must run before the next line, because on success it rewrites QM_TEST_ODBC_DSN to the
    // suite's own data source.
    m_error = OwnDatabase();
    m_dataSource = qEnvironmentVariable("QM_TEST_ODBC_DSN");
    // DropAllTables runs only when the database step succeeded, and it fills m_error itself when
    // it fails.
    m_ready = m_error.isEmpty() && DropAllTables();
}

QString TestDatabase::OwnDatabase() const
{
    // Once a process: its data source stays for every later fixture.
    static const QString error = MakeOwnDatabase(m_userName, m_password);
    // The first call's result, including a failure, is returned to every later fixture without
    // retrying, and later credentials are ignored.
    return error;
}

QString TestDatabase::MakeOwnDatabase(const QString &UserName, const QString &Password)
{
    const QString runSource = qEnvironmentVariable("QM_TEST_ODBC_DSN");
    // For example, an executable named SuiteA gives the database qm_suitea.
    const QString database =
        QStringLiteral("qm_") + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
    const QString connection = QStringLiteral("TestDatabaseMaker");
    QString error;
    {
        // A named connection keeps this work apart from the default connection. The inner scope
        // destroys the database and query objects before removeDatabase runs.
        QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        server.setDatabaseName(runSource);
        QSqlQuery query(server);
        // Kept from an earlier run (its tables are dropped as every fixture starts).
        if (!server.open(UserName, Password)
            || !query.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(database))
            || (!query.next() && !query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(database)))) {
            // Both texts are joined because either the connection or the query may hold the
            // failure.
            error = server.lastError().text() + query.lastError().text();
        }
        server.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Static, so the written odbc.ini outlives this call for the whole process.
    static QTemporaryDir folder;
    // The port comes from the run's entry for the original data source. A missing or non-numeric
    // value gives 0.
    const quint16 port = OdbcIniValue(RunOdbcIni(), runSource, QStringLiteral("Port")).toUShort();
    const QString source = QStringLiteral("QuillmarshSuite");
    if (error.isEmpty() && UseOdbcIniWith(folder.filePath(QStringLiteral("odbc.ini")), source, port, database, error)) {
        // The variable is switched only when everything succeeded, so a failure leaves the run's
        // original data source in place.
        qputenv("QM_TEST_ODBC_DSN", source.toUtf8());
    }
    return error;
}

namespace
{
// This is the time allowed for each server command, two minutes.
constexpr int ServerWaitMs = 120000;

bool RunServerCommand(const char *Variable, const QString &Tail, QString &Error)
{
    const QString command = qEnvironmentVariable(Variable);
    if (command.isEmpty()) {
        Error = QString::fromLatin1(Variable) + QStringLiteral(" is not set (run through scripts/test or pg-fixture)");
        return false;
    }
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + Tail});
    // A timeout, a crash or a non-zero exit code all fail. The message carries the merged stdout
    // and stderr.
    if (!shell.waitForFinished(ServerWaitMs) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        Error = command + Tail + QStringLiteral(": ") + QString::fromLocal8Bit(shell.readAll()) + shell.errorString();
        return false;
    }
    return true;
}
} // namespace

bool TestDatabase::StopServer(const QString &Mode, QString &Error)
{
    // The other suites run side by side on the server of their own databases: only a suite on the
    // server that may be stopped stops it.
    if (!qEnvironmentVariableIsSet("QM_TEST_PG_STOPPABLE")) {
        Error = QStringLiteral("a suite that stops the server is registered with qm_db_test_stops_server");
        return false;
    }
    // Mode follows the command after a space, so "fast" runs "<command> fast".
    return RunServerCommand("QM_TEST_PG_STOP", QLatin1Char(' ') + Mode, Error);
}

bool TestDatabase::StartServer(QString &Error)
{
    return RunServerCommand("QM_TEST_PG_START", QString(), Error);
}

TestDatabase::ServerRestart::~ServerRestart()
{
    QString error;
    // A failed restart can only be logged here, since a destructor returns nothing.
    if (Stopped && !StartServer(error)) {
        qWarning("%s", qPrintable(error));
    }
}

bool TestDatabase::IsReady() const
{
    return m_ready;
}

const QString &TestDatabase::Error() const
{
    return m_error;
}

bool TestDatabase::IsOdbc()
{
    return Engine() == QLatin1String("odbc");
}

QString TestDatabase::Engine()
{
    // Any value other than "odbc", including an unset variable, selects sqlite.
    return qEnvironmentVariable("QM_TEST_ENGINE") == QLatin1String("odbc") ? QStringLiteral("odbc")
                                                                           : QStringLiteral("sqlite");
}

const QString &TestDatabase::DataSource() const
{
    return m_dataSource;
}

const QString &TestDatabase::UserName() const
{
    return m_userName;
}

const QString &TestDatabase::Password() const
{
    return m_password;
}

QString TestDatabase::FolderPath() const
{
    return m_folder.path();
}

bool TestDatabase::DropAllTables()
{
    const QString name = QStringLiteral("TestDatabaseCleaner");
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        database.setDatabaseName(m_dataSource);
        if (!database.open(m_userName, m_password)) {
            m_error = database.lastError().text();
        } else {
            QSqlQuery query(database);
            QStringList tables;
            // ok turns true once the listing succeeds. Each failed DROP clears it, but the loop
            // still tries the remaining tables.
            if (query.exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"))) {
                while (query.next()) {
                    tables << query.value(0).toString();
                }
                ok = true;
            }
            for (const QString &table : std::as_const(tables)) {
                // CASCADE also drops dependent objects, so the order of the tables does not
                // matter.
                if (!query.exec(QStringLiteral("DROP TABLE \"%1\" CASCADE").arg(table))) {
                    ok = false;
                }
            }
            if (!ok) {
                // Only the last query error is kept.
                m_error = query.lastError().text();
            }
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
