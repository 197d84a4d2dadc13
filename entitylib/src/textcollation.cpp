/*
 * Registers a Russian, case-insensitive collation and a Unicode-aware lower-case function on a
 * SQLite connection, and picks a Russian-ordering collation that a PostgreSQL server offers. On
 * SQLite, each install makes its own QCollator and passes it to SQLite as the collation's user
 * data. SQLite then hands it to the compare callback, and SQLite's destroy callback deletes it.
 * The lower-case function keeps no state. On PostgreSQL, one query lists which candidate names
 * exist for the database's encoding, and the earliest in preference order wins; when none does, a
 * warning is logged once per process.
 */
#include "textcollation.h"

#include "warninglog.h"

#include <QCollator>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

namespace Rollstrake::TextCollation
{
namespace
{
// ICU's Russian order at the strength that ignores letter case but not ё against е.
QCollator *NewRussianCollator()
{
    auto *collator = new QCollator(QLocale(QLocale::Russian, QLocale::Russia));
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// SQLite hands the collation two texts in UTF-16 of the machine's byte order, on even addresses.
int CompareOnSqlite(void *collator, int firstBytes, const void *first, int secondBytes, const void *second)
{
    // SQLite counts bytes and QStringView counts UTF-16 units, so the lengths are halved: 10 bytes
    // give 5 characters. The sign of QCollator's result is what SQLite expects from a collation.
    return static_cast<const QCollator *>(collator)->compare(
        QStringView(static_cast<const char16_t *>(first), firstBytes / qsizetype(sizeof(char16_t))),
        QStringView(static_cast<const char16_t *>(second), secondBytes / qsizetype(sizeof(char16_t))));
}

void ReleaseCollator(void *collator)
{
    // SQLite calls this when the collation is deleted, that is, when a later registration replaces
    // it or the connection is closed.
    delete static_cast<QCollator *>(collator);
}

// SQLite's own lower() and LIKE fold the letters A to Z only.
void LowerOnSqlite(sqlite3_context *context, int, sqlite3_value **values)
{
    // NULL in gives NULL out, as SQLite's own lower() does.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    // The byte count is read after sqlite3_value_text, so it counts the UTF-8 bytes.
    // QString::toLower folds every Unicode letter, so "ЁЖ" becomes "ёж", where SQLite's lower()
    // would leave it unchanged.
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(values[0])).toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since lowered is destroyed when the function
    // returns.
    sqlite3_result_text(context, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}

// Preferred first: ICU's Russian, the C library's Russian, ICU's root order.
const QStringList &PostgresCandidates()
{
    // Built once. FindOnPostgres relies on this order both to build its query and to choose among
    // the names it finds.
    static const QStringList names = {QStringLiteral("ru-x-icu"),
                                      QStringLiteral("ru-RU-x-icu"),
                                      QStringLiteral("ru_RU.utf8"),
                                      QStringLiteral("ru_RU.UTF-8"),
                                      QStringLiteral("und-x-icu")};
    return names;
}
} // namespace

bool InstallOnSqlite(const QSqlDatabase &database, QString &description)
{
    const QVariant handle = database.driver()->handle();
    // The QSQLITE driver's handle is a QVariant holding a sqlite3 pointer. Another driver's
    // handle, or a closed connection's, fails this check.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        description = QStringLiteral("драйвер SQLite не дал своего соединения");
        return false;
    }
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    // SQLite is handed this pointer as the collation's data for the compare callback.
    QCollator *collator = NewRussianCollator();
    // The collator goes with the connection (or at once, when SQLite refuses it).
    const int collation = sqlite3_create_collation_v2(connection,
                                                      SqliteCollation.data(),
                                                      SQLITE_UTF16_ALIGNED,
                                                      collator,
                                                      &CompareOnSqlite,
                                                      &ReleaseCollator);
    if (collation != SQLITE_OK) {
        // description gets SQLite's own English text for the result code.
        description = QString::fromUtf8(sqlite3_errstr(collation));
        return false;
    }
    // One argument, taken as UTF-8 text. SQLITE_DETERMINISTIC allows SQLite to use the function in
    // index expressions and to evaluate it once for constant arguments.
    const int lower = sqlite3_create_function_v2(connection,
                                                 SqliteLower.data(),
                                                 1,
                                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                 nullptr,
                                                 &LowerOnSqlite,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr);
    if (lower != SQLITE_OK) {
        description = QString::fromUtf8(sqlite3_errstr(lower));
        return false;
    }
    return true;
}

QString FindOnPostgres(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    QStringList found;
    // A collencoding of -1 means the collation works with any encoding. Otherwise it must match
    // the current database's encoding. The names are inlined from the fixed list above.
    if (query.exec(QStringLiteral("SELECT collname FROM pg_collation WHERE collname IN ('")
                   + PostgresCandidates().join(QStringLiteral("', '"))
                   + QStringLiteral("') AND collencoding IN (-1, (SELECT encoding FROM pg_database WHERE "
                                    "datname = current_database()))"))) {
        while (query.next()) {
            found << query.value(0).toString();
        }
    }
    // The server returns rows in no set order, so the list's order decides. If the server has both
    // ru_RU.utf8 and und-x-icu, ru_RU.utf8 is returned.
    for (const QString &name : PostgresCandidates()) {
        if (found.contains(name)) {
            return name;
        }
    }
    // The flag is shared by every call in the process. Later misses still run the query but return
    // empty without logging. A failed query leaves found empty and takes this path, and its error
    // text is appended.
    static bool logged = false;
    if (!logged) {
        logged = true;
        LogWarning(QStringLiteral("Сервер PostgreSQL не знает русского порядка строк (")
                   + PostgresCandidates().join(QStringLiteral(", "))
                   + QStringLiteral("): тексты упорядочены по "
                                    "локали базы данных")
                   + (query.lastError().isValid() ? QStringLiteral("; ") + query.lastError().text() : QString()));
    }
    return {};
}
} // namespace Rollstrake::TextCollation
