#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A TCP forwarder on 127.0.0.1 in front of the suites' PostgreSQL server, on a thread of its own, that
// stands for a database host going away: silent (nothing answered or acknowledged, as a host switched
// off) or resetting every connection. An ODBC data source of its own leads through it.
class DbForwarder final
{
public:
    enum class Mode
    {
        Pass,
        Silent,
        Reset,
    };

    // Forwards to the port of the run's data source (QM_TEST_ODBC_DSN in the ODBCINI file).
    DbForwarder();
    ~DbForwarder();
    DbForwarder(const DbForwarder &) = delete;
    DbForwarder &operator=(const DbForwarder &) = delete;

    // False with the reason when the forwarder or its data source could not be made.
    bool IsReady(QString &ErrString) const;
    // The data source through the forwarder: a copy of the run's ODBC configuration in Folder with
    // one more data source, which this process uses from now on (ODBCINI); empty on failure.
    QString DataSource(const QString &Folder, QString &ErrString);
    // Changes the mode and returns once the forwarder acts on it.
    void SetMode(Mode NewMode);
    // Connections taken since the start.
    int Accepted() const;

private:
    void Run();

    int m_listener = -1;
    // Wakes the loop as soon as the mode changes.
    int m_wake = -1;
    quint16 m_port = 0;
    quint16 m_target = 0;
    QString m_error;
    std::atomic<Mode> m_mode = Mode::Pass;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_accepted = 0;
    // The mode's changes asked for and acted on, so that SetMode can wait for its own.
    std::mutex m_mutex;
    std::condition_variable m_applied;
    quint64 m_asked = 0;
    quint64 m_done = 0;
    std::thread m_thread;
};
