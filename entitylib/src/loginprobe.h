#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace Rollstrake
{
// A login to an ODBC data source tried on a thread of its own: a server that does not answer (a host
// switched off, or one that takes the connection and says nothing) holds up no one but this thread.
// The library's connection is opened again on its own thread only once a probe has got in. The probe
// connection is made, used and closed on the probe's thread alone, as Qt SQL asks.
class LoginProbe final
{
public:
    // A try waits this long at most for the server; the driver takes no less than two seconds.
    static constexpr int LoginSeconds = 3;

    struct Outcome
    {
        bool LoggedIn = false;
        // The driver's text of a failed login.
        QString Text;
    };

    // ConnectionText is what the library's connection opens, with the same time-outs. Finished runs on
    // the thread that makes the probe, once after each try, from its event loop.
    LoginProbe(const QString &ConnectionText,
               const QString &UserName,
               const QString &Password,
               std::function<void()> Finished);
    // Waits for a running try: at most LoginSeconds.
    ~LoginProbe();
    LoginProbe(const LoginProbe &) = delete;
    LoginProbe &operator=(const LoginProbe &) = delete;

    // Starts a try unless one is running.
    void Start();
    bool Running() const;
    // Waits up to Ms for a running try to end, without the event loop.
    void Wait(int Ms);
    // The outcome of the try that ended last, given once; none while a try runs or none ended since.
    std::optional<Outcome> Take();

private:
    void Run();

    const QString m_connectionText;
    const QString m_userName;
    const QString m_password;
    const std::function<void()> m_finished;
    // Lives on the maker's thread: the try's end is posted to it.
    std::unique_ptr<QObject> m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_running = false;
    std::optional<Outcome> m_outcome;
    std::thread m_thread;
};
} // namespace Rollstrake
