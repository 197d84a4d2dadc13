#pragma once

#include "core/trafficlog.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ClientProtocol;
class ComputerStates;
class ProxyControl;

namespace Pelloxan
{
class MessagePack;
} // namespace Pelloxan

// What the client computers ask of the server and the state polling: state reports, started
// shortcuts and desktop passwords from the socket control, the status timer's polls of on-line and
// off-line computers, and the proxy's question for every chunk of a client's internet traffic.
class ClientRequests : public QObject
{
    Q_OBJECT

public:
    ClientRequests(ClientProtocol &Protocol, ComputerStates &States, QObject *parent = nullptr);
    ~ClientRequests() override;

    // The socket control's incoming request; for a request, Mes as left here is the answer.
    void IncomingRequest(const QString &CompIP, const std::shared_ptr<Pelloxan::MessagePack> &Mes);

    // One tick of the status timer: polls on-line computers every "OnLineStatusCheckInterval"
    // ticks and off-line ones every "OffLineStatusCheckInterval" ticks.
    void StatusCheckTick();

    // The client settings or the list of computers were saved.
    void UpdateComputersSettings();

    // Configures the proxy from the settings and starts, restarts or stops it. A port that cannot be
    // opened is logged and shown in a box that holds nothing back, and tried again every
    // ProxyRetryMs until it opens (logged then too) or the settings change.
    void InitProxy(ProxyControl &Proxy);
    // Stops the proxy and its tries, for the program's end.
    void ShutdownProxy(ProxyControl &Proxy);

    static constexpr int ProxyRetryMs = 3000;

    // The proxy's events; Cancel closes the connection pair. RequestArrived refuses a chunk before
    // it is relayed; RequestedURL counts and records what reached the outer proxy.
    void RequestArrived(const QString &ClientIP, bool &Cancel);
    // Whether the computer at ClientIP may use the internet now; nothing is logged.
    void InternetAllowed(const QString &ClientIP, bool &Allowed);
    void RequestedURL(const QString &ClientIP, const QString &URL, qint32 Length, bool &Cancel);
    void ReceivedData(const QString &ClientIP, qint32 Length, bool &Cancel);

    // Adds a Traffic record for a requested URL (nothing for an empty URL). The records of one turn
    // of the event loop are written together at its end, in a transaction of their own; those the
    // database does not take wait and are tried again (trafficlog.h).
    void LogTraffic(qint32 ComputerNum, const QString &URL);
    // Writes the records that wait, as far as the database takes them; what is left is logged with its
    // figures and given up. For the program's end.
    void FlushTraffic();
    // Traffic records not yet written to the database.
    qsizetype WaitingTraffic() const;

private:
    // Whether the computer Num (0: none) at ClientIP may use the internet now; if not, the main log
    // is told why.
    bool MayUseInternet(qint32 Num, const QString &ClientIP);
    void RefreshIfOffline(qint32 ComputerNum, const QString &IP);
    void PollComputers(bool PollOnline, bool PollOffline);
    void StartProxy(ProxyControl &Proxy, qint32 Port);
    void RetryProxy();

    ClientProtocol &m_protocol;
    ComputerStates &m_states;
    qint32 m_onlinePollTicks = 0;
    qint32 m_offlinePollTicks = 0;
    bool m_polling = false;
    TrafficLog m_traffic;
    // The proxy whose port would not open, while it is tried again.
    ProxyControl *m_retryProxy = nullptr;
    qint32 m_retryPort = 0;
    QTimer m_proxyRetry;
};
