/*
 * Builds the texts sent to client computers from the database and the settings store: the autorun
 * list from the AutorunList table, and a notice stored across the numbered ClientsInfo keys. It
 * also yields the stamp for a save of the client settings, kept later than every earlier stamp.
 * Each reader comes in two forms, one that returns the error through ErrString and one that logs
 * it.
 */
#include "core/clientsettingtexts.h"

#include "clock.h"
#include "core/clientmessages.h"
#include "core/clientsinfopieces.h"
#include "core/dbvalues.h"
#include "core/settingsstore.h"
#include "textdates.h"

namespace
{
const QString ClientsInfoKey = QStringLiteral("ClientsInfo");
const QString StampKey = QStringLiteral("LastClientSettingsUpdate");
} // namespace

QString GetAutorunListString()
{
    QString err;
    const QString text = GetAutorunListString(err);
    LogDbError(QStringLiteral("GetAutorunListString"), err);
    return text;
}

QString GetAutorunListString(QString &ErrString)
{
    // Cleared first, so an error left from an earlier call is not taken for this read's.
    ErrString.clear();
    const auto programs = AllRecords(QStringLiteral("AutorunList"), ErrString);
    if (!programs) {
        return {};
    }
    QStringList names;
    for (const auto &program : *programs) {
        names.append(TextValue(*program, QStringLiteral("ProgramName")));
    }
    return AutorunListText(names);
}

QString GetClientsInfoString()
{
    QString err;
    const QString text = GetClientsInfoString(err);
    LogDbError(QStringLiteral("GetClientsInfoString"), err);
    return text;
}

QString GetClientsInfoString(QString &ErrString)
{
    QString text;
    // Reads from ClientsInfo1 upward with no fixed bound, and the first empty piece ends the text.
    // For example, the pieces "ab", "cd" and "" give "abcd".
    for (qint32 i = 1;; ++i) {
        const QString piece = GetConfigValue(ClientsInfoKey + QString::number(i), ErrString);
        // Any read error throws away the pieces joined so far.
        if (!ErrString.isEmpty()) {
            return {};
        }
        if (piece.isEmpty()) {
            return text;
        }
        text += piece;
    }
}

void SetClientsInfoString(const QString &Text)
{
    // Keys after the last piece written are not cleared. The empty end piece that SplitClientsInfo
    // adds stops a later read before them.
    const QStringList pieces = SplitClientsInfo(Text);
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        SetConfigValue(ClientsInfoKey + QString::number(k + 1), pieces.at(k));
    }
}

QDateTime GetClientSettingsStamp(QString &ErrString)
{
    return StringToDate(GetConfigValue(StampKey, ErrString), QStringLiteral("/"));
}

QDateTime NextClientSettingsStamp()
{
    QString err;
    QDateTime latest = GetClientSettingsStamp(err);
    LogDbError(QStringLiteral("NextClientSettingsStamp"), err);
    const auto computers = AllRecords(QStringLiteral("Computers"), err);
    LogDbError(QStringLiteral("NextClientSettingsStamp"), err);
    if (computers) {
        for (const auto &computer : *computers) {
            const QDateTime copy = DateValueOf(*computer, QStringLiteral("LastSettingsUpdate"));
            if (copy.isValid() && (!latest.isValid() || copy > latest)) {
                latest = copy;
            }
        }
    }
    const QDateTime now = Clock::Now();
    // When the latest stamp is at or after now, the result is one second past it. For example, a
    // stamp of 12:00:05 with the clock at 12:00:00 gives 12:00:06; otherwise the result is now.
    return latest.isValid() && latest >= now ? latest.addSecs(1) : now;
}
