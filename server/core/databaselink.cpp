/*
 * Turns the library's connection news into main log lines and the Changed signal, and checks the
 * connection two ways: AtHand lets the library pace its tries, while ForOperator tries at once and
 * shows the away box on failure.
 */
#include "core/databaselink.h"

#include "core/errorbox.h"
#include "core/mainlog.h"
#include "entitylib.h"

DatabaseLink &DatabaseLink::Instance()
{
    // Allocated once and never deleted, so the instance lives for the whole run.
    static auto *link = new DatabaseLink();
    return *link;
}

void DatabaseLink::Watch()
{
    Rollstrake::Root::SetConnectionStateHandler([](bool Lost, const QString &Text) {
        if (Lost) {
            MainLog().Log(QStringLiteral("Потеряно соединение с базой данных: ") + Text.simplified(),
                          Logger::KindError);
        } else {
            MainLog().Log(QStringLiteral("Соединение с базой данных восстановлено"), Logger::KindInformation);
        }
        emit Instance().Changed(Lost, Text);
    });
}

bool DatabaseLink::AtHand()
{
    QString err;
    // The driver's text is dropped here; background callers learn only true or false.
    return Rollstrake::Root::Reconnect(false, err);
}

bool DatabaseLink::ForOperator()
{
    QString err;
    if (Rollstrake::Root::Reconnect(true, err)) {
        return true;
    }
    ShowError(AwayText(err));
    return false;
}

QString DatabaseLink::AwayText(const QString &DriverText)
{
    return QStringLiteral("Нет соединения с базой данных!\r\n") + DriverText;
}
