// A second writer of an SQLite file, as another program of the club's might be: short write
// transactions of a few hundred rows on a table of its own, each taking the write lock at its start,
// with a read of the table between them, until its standard input ends. Prints "ready" once it has
// committed, and at its end how many transactions it committed.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace
{
constexpr int RowsPerTransaction = 200;
// Rows kept in the table: the read between transactions stays as long as the first ones.
constexpr int RowsKept = 5000;
constexpr int BusyTimeoutMs = 300000;

bool Run(QSqlQuery &Query, const QString &Sql)
{
    if (!Query.exec(Sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Sql), qPrintable(Query.lastError().text()));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sqlitewriter <file>\n");
        return 2;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!database.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(database.lastError().text()));
        return 1;
    }
    QSqlQuery query(database);
    if (!Run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS SecondWriter (Code INTEGER PRIMARY KEY, Note TEXT)"))) {
        return 1;
    }
    // Nothing is written to its input: anything there is its end.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral("INSERT INTO SecondWriter (Note) VALUES (?)"));
    qint64 committed = 0;
    qint64 last = 0;
    bool ok = true;
    while (ok && ::poll(&input, 1, 0) == 0) {
        ok = Run(query, QStringLiteral("BEGIN IMMEDIATE"));
        for (int row = 0; ok && row < RowsPerTransaction; ++row) {
            insert.addBindValue(QStringLiteral("запись %1 второго писателя").arg(row));
            ok = insert.exec();
            last = insert.lastInsertId().toLongLong();
        }
        ok = ok && Run(query, QStringLiteral("DELETE FROM SecondWriter WHERE Code < %1").arg(last - RowsKept))
             && Run(query, QStringLiteral("COMMIT"));
        if (!ok) {
            break;
        }
        if (++committed == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        ok = Run(query, QStringLiteral("SELECT count(*), sum(length(Note)) FROM SecondWriter")) && query.next();
        query.finish();
    }
    std::printf("%lld\n", committed);
    return ok ? 0 : 1;
}
