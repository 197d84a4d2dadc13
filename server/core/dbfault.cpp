#include "core/dbfault.h"

#include "entitylib.h"

#include <QRegularExpression>

namespace
{
// SQLSTATE classes of the server's own trouble: the connection (08), resources such as a full disk
// (53), an administrator or a crash ending the session (57P), the system's input and output (58).
bool StateOfDatabase(const QString &State)
{
    static const QRegularExpression states(QStringLiteral("^(08|53|57P|58)[0-9A-Z]+$"));
    const auto parts = State.split(u';', Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &Part) {
        // Five characters: an embedded file's result codes are numbers of other lengths or meanings.
        const QString state = Part.trimmed();
        return state.size() == 5 && states.match(state).hasMatch();
    });
}
} // namespace

bool DbFault::OfDatabase(const QString &ErrString)
{
    // SQLite's and the server's words for a disk, a file, a lock or a connection in trouble; a general
    // state (HY000) says no more than its words.
    static const QRegularExpression words(
        QStringLiteral("disk I/O error|disk is full|no space left|read-?only|unable to open|database is locked|"
                       "table is locked|busy|malformed|not a database|out of memory|could not "
                       "(extend|write|read|open|fsync)|connection|server closed|terminating"),
        QRegularExpression::CaseInsensitiveOption);
    return Rollstrake::Root::IsConnectionLost() || words.match(ErrString).hasMatch()
           || StateOfDatabase(Rollstrake::Root::LastFailureState());
}
