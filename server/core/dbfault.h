#pragma once

#include <QString>

// Whose a failed write is: the database's (its disk, its file, its connection, a lock it could not
// get) or the record's own. A failure of the database's keeps every record that waits; only one of
// the record's own may, in time, give that record up.
namespace DbFault
{
// Whether the failure that gave ErrString, the last on the library's connection, names the
// database's state: its words, its SQLSTATE, or the connection found lost.
bool OfDatabase(const QString &ErrString);
} // namespace DbFault
