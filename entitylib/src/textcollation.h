#pragma once

#include "rollstrake_export.h"

#include <QSqlDatabase>
#include <QString>

namespace Rollstrake::TextCollation
{
// Texts order and compare without regard to letter case in Russian alphabetical order (ё beside е)
// on every engine, whatever the locale of the machine or of the database server. The stored data
// and the column definitions stay as they are: the statements name the collation.

// SQLite: the collation and the lower-case function that every connection of the library has.
inline constexpr QLatin1StringView SqliteCollation("RU_NOCASE");
inline constexpr QLatin1StringView SqliteLower("RU_LOWER");

// Gives an open SQLite connection SqliteCollation and SqliteLower; false with the reason.
bool InstallOnSqlite(const QSqlDatabase &database, QString &description);

// PostgreSQL: the collation in which the server orders and folds texts: its Russian one (ICU's,
// else the C library's), else ICU's root order (ё still beside е). Empty when the server has none:
// texts then order by the database's own locale, which the library's log is told once.
QString FindOnPostgres(const QSqlDatabase &database);

// What PostgreSQL statements name when no server has been asked yet (texts made without a database).
inline constexpr QLatin1StringView PostgresDefault("ru-x-icu");
} // namespace Rollstrake::TextCollation
