#include "odbcconnectiontext.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace Rollstrake
{
namespace
{
// libpq's options for the server's connection, before those the data source sets itself (which win).
// Data sent and left unacknowledged ends the connection 300 ms after its first retransmission (older
// kernels count from the send). TCP's shortest retransmission time-out is 200 ms, so a lost segment is
// sent again at about 0.2 s (a tail loss probe) and 0.4 s before the connection ends: an ordinary lost
// packet of a working LAN costs no connection, while a host switched off or unplugged fails the
// statement under way after 0.4 to 0.7 s, the waiting thread free well within a second. The same
// time-out ends a connection at its first unanswered keepalive probe, so probes start only after 90 s
// without a byte from the server: a connection in use is touched far more often, and a host that dies
// while the server works on a statement frees the waiting thread after about 100 s rather than two
// hours.
const QString LibpqOptions = QStringLiteral("keepalives=1 keepalives_idle=90 keepalives_interval=10 "
                                            "tcp_user_timeout=300");
// psqlODBC's library files (psqlodbcw.so, psqlodbca.so) start with it.
const QString PsqlOdbcPrefix = QStringLiteral("psqlodbc");
constexpr int ValueBytes = 1024;

using GetProfileString = int (*)(const char *, const char *, const char *, char *, int, const char *);

// The data sources' settings are read the way the drivers read them, through unixODBC's installer
// library (psqlODBC depends on it); without it no driver of that kind is there.
GetProfileString ProfileReader()
{
    static const GetProfileString reader = [] {
        void *library = dlopen("libodbcinst.so.2", RTLD_LAZY);
        return library != nullptr ? reinterpret_cast<GetProfileString>(dlsym(library, "SQLGetPrivateProfileString"))
                                  : nullptr;
    }();
    return reader;
}

// A setting of the unixODBC configuration File ("ODBC.INI" for data sources, "ODBCINST.INI" for
// drivers); empty when it is not set.
QString ProfileValue(const QString &Section, const char *Key, const char *File)
{
    const GetProfileString reader = ProfileReader();
    if (reader == nullptr) {
        return {};
    }
    char value[ValueBytes] = {};
    const int length = reader(Section.toUtf8().constData(), Key, "", value, sizeof value, File);
    return length > 0 ? QString::fromUtf8(value, qMin<int>(length, sizeof value - 1)).trimmed() : QString();
}

// A data source's Driver names a section of the drivers' configuration, or the library itself.
bool IsPsqlOdbc(const QString &Driver)
{
    QString library = ProfileValue(Driver, "Driver", "ODBCINST.INI");
    if (library.isEmpty()) {
        library = Driver;
    }
    return QFileInfo(library).fileName().startsWith(PsqlOdbcPrefix, Qt::CaseInsensitive);
}
} // namespace

QString OdbcConnectionText(const QString &DataSource, const QString &Driver)
{
    if (!IsPsqlOdbc(Driver)) {
        return DataSource;
    }
    // Qt's ODBC driver passes a text on as a whole connection string only when it names a server (it
    // would take any other for a data source name), so the source's own server is named again. A
    // connection string's options replace the source's own, which are kept after them.
    const QString server = ProfileValue(DataSource, "Servername", "ODBC.INI");
    const QString ownOptions = ProfileValue(DataSource, "pqopt", "ODBC.INI");
    return QStringLiteral("DSN=%1;Server=%2;pqopt={%3}")
        .arg(DataSource, server, QString(LibpqOptions + u' ' + ownOptions).trimmed());
}
} // namespace Rollstrake
