/*
 * Runs one ODBC login at a time on a worker thread and hands its outcome back under a mutex. Start
 * marks the probe running and launches Run. Run opens and closes its own named connection, stores
 * the outcome, clears the running flag, wakes Wait and posts Finished to the maker's context
 * object. Take then gives that outcome once.
 */
#include "loginprobe.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>

#include <chrono>

namespace Rollstrake
{
namespace
{
const QString ProbeConnectionName = QStringLiteral("RollstrakeLoginProbe");
} // namespace

LoginProbe::LoginProbe(const QString &ConnectionText,
                       const QString &UserName,
                       const QString &Password,
                       std::function<void()> Finished)
    : m_connectionText(ConnectionText)
    , m_userName(UserName)
    , m_password(Password)
    , m_finished(std::move(Finished))
    , m_context(std::make_unique<QObject>())
{
}

LoginProbe::~LoginProbe()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LoginProbe::Start()
{
    {
        const std::lock_guard lock(m_mutex);
        // A second Start during a try is ignored, so only one thread uses the probe's connection
        // name.
        if (m_running) {
            return;
        }
        m_running = true;
        m_outcome.reset();
    }
    // The earlier thread has already cleared m_running but may still be posting Finished; it is
    // joined because assigning to a joinable std::thread terminates the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_thread = std::thread(&LoginProbe::Run, this);
}

bool LoginProbe::Running() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void LoginProbe::Wait(int Ms)
{
    std::unique_lock lock(m_mutex);
    m_ended.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return !m_running; });
}

std::optional<LoginProbe::Outcome> LoginProbe::Take()
{
    const std::lock_guard lock(m_mutex);
    if (m_running) {
        return std::nullopt;
    }
    return std::exchange(m_outcome, std::nullopt);
}

void LoginProbe::Run()
{
    Outcome outcome;
    {
        // The handle lives only in this scope, so no handle to the connection is left when
        // removeDatabase runs below.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), ProbeConnectionName);
        database.setDatabaseName(m_connectionText);
        database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(LoginSeconds));
        outcome.LoggedIn = database.open(m_userName, m_password);
        if (!outcome.LoggedIn) {
            const QSqlError error = database.lastError();
            outcome.Text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(ProbeConnectionName);
    {
        const std::lock_guard lock(m_mutex);
        // The outcome is stored before m_running is cleared under the same lock, so Take never
        // sees a finished try without its outcome.
        m_outcome = outcome;
        m_running = false;
    }
    m_ended.notify_all();
    // Posted while the maker still waits to join this thread, so its context is there.
    QMetaObject::invokeMethod(m_context.get(), m_finished, Qt::QueuedConnection);
}
} // namespace Rollstrake
