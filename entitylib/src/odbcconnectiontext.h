#pragma once

#include <QString>

namespace Rollstrake
{
// What a connection to an ODBC data source is opened with (the data source name Qt's ODBC driver is
// given). A psqlODBC data source gets a connection string that names it and adds libpq's TCP
// time-outs, so that a database host that goes silent fails a statement within a second instead of
// holding the thread that waits for it for a quarter of an hour; every other source stays its plain
// name. Driver is the driver the data source names.
QString OdbcConnectionText(const QString &DataSource, const QString &Driver);
} // namespace Rollstrake
