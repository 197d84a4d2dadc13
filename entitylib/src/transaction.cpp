/*
 * Wraps a transaction on Connection::Current() in an object: Begin starts it, Commit or Rollback
 * ends it, and destruction rolls back one left open. m_active is cleared before the connection is
 * asked, so each transaction ends at most once. A failed commit or any rollback drops Root's
 * caches.
 */
#include "connection.h"
#include "entitylib.h"

namespace Rollstrake
{
Transaction::~Transaction()
{
    Rollback();
}

bool Transaction::InProgress()
{
    return Connection::Current() != nullptr && Connection::Current()->InTransaction();
}

bool Transaction::Begin(QString &ErrString, int LockWaitMs)
{
    Connection *connection = Connection::Current();
    // Ready's own error text is kept; only a missing or closed connection gets the generic
    // message.
    if (connection != nullptr && !connection->Ready(ErrString)) {
        return false;
    }
    if (connection == nullptr || !connection->IsOpen()) {
        ErrString = QStringLiteral("Нет соединения с базой данных!");
        return false;
    }
    m_active = connection->BeginTransaction(ErrString, LockWaitMs);
    return m_active;
}

bool Transaction::Commit(QString &ErrString)
{
    if (!m_active) {
        return false;
    }
    m_active = false;
    if (!Connection::Current()->CommitTransaction(ErrString)) {
        Root::ForgetCaches();
        return false;
    }
    return true;
}

void Transaction::Rollback()
{
    if (!m_active) {
        return;
    }
    m_active = false;
    Connection *connection = Connection::Current();
    if (connection != nullptr) {
        connection->RollbackTransaction();
        Root::ForgetCaches();
    }
}
} // namespace Rollstrake
