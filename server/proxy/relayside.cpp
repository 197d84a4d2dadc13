#include "proxy/relayside.h"

#include "core/mainlog.h"

#include <QSignalBlocker>
#include <QTcpSocket>

#include <cerrno>
#include <cstddef>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace
{
// The system's numbers of the TCP states read here.
constexpr quint8 TcpTimeWait = 6;
constexpr quint8 TcpClose = 7;
constexpr quint8 TcpCloseWait = 8;
constexpr quint8 TcpLastAck = 9;
constexpr quint8 TcpClosing = 11;
// A count the system does not give.
constexpr quint64 NotTold = ~quint64(0);

// The notifier of the socket's engine, once it has one.
QSocketNotifier *Notifier(const QTcpSocket &Socket, QSocketNotifier::Type Type)
{
    for (QSocketNotifier *notifier : Socket.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == Type) {
            return notifier;
        }
    }
    return nullptr;
}
} // namespace

RelaySide::RelaySide(QTcpSocket &Socket, const RelaySideKind &Kind, QObject &Watcher)
    : Socket(Socket)
    , Kind(Kind)
    , m_watcher(Watcher)
{
}

bool RelaySide::Write(const QByteArray &Data, const QString &URL)
{
    if (Count.Written() == 0) {
        tcp_info info{};
        if (TcpInfo(info)) {
            m_acknowledgedBefore = static_cast<qint64>(info.tcpi_bytes_acked);
        }
        // Fails only for a socket closed meanwhile, whose write then fails too.
        static_cast<void>(::setsockopt(static_cast<int>(Socket.socketDescriptor()),
                                       SOL_SOCKET,
                                       SO_SNDBUF,
                                       &SendBufferBytes,
                                       sizeof SendBufferBytes));
    }
    if (Socket.write(Data) != Data.size()) {
        return false;
    }
    Count.Add(Data.size(), URL);
    // The socket has its write notifier from its first write on.
    if (!Writes) {
        Watch();
    }
    return true;
}

qint64 RelaySide::Reached(bool Last) const
{
    tcp_info info{};
    if (Socket.state() == QAbstractSocket::UnconnectedState || !TcpInfo(info)) {
        return 0;
    }
    // An older system gives less, without the counts.
    if (info.tcpi_bytes_retrans == NotTold) {
        return Count.Written() - Socket.bytesToWrite();
    }
    // What was sent counts once, however often the system sent it again.
    const bool sent = Last && info.tcpi_state != TcpClose;
    const qint64 reached = sent ? static_cast<qint64>(info.tcpi_bytes_sent - info.tcpi_bytes_retrans)
                                : static_cast<qint64>(info.tcpi_bytes_acked) - m_acknowledgedBefore;
    return qBound(qint64(0), reached, Count.Written());
}

void RelaySide::Drop() const
{
    if (Delivered()) {
        return;
    }
    const linger reset{.l_onoff = 1, .l_linger = 0};
    // Fails only for a socket closed already, which sends nothing more either.
    static_cast<void>(
        ::setsockopt(static_cast<int>(Socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset));
}

void RelaySide::Watch()
{
    const auto watch = [this](QPointer<QSocketNotifier> &Watched, QSocketNotifier::Type Type) {
        if (!Watched) {
            Watched = Notifier(Socket, Type);
            if (Watched) {
                Watched->installEventFilter(&m_watcher);
            }
        }
    };
    watch(Reads, QSocketNotifier::Read);
    watch(Writes, QSocketNotifier::Write);
    static bool told = false;
    if (!told && (!Reads || (!Writes && Count.Written() > 0))) {
        told = WriteMainLog(QStringLiteral("Прокси: уведомители сокета не найдены, соединения не откладываются, конец "
                                           "передачи компьютера клуба закрывает соединение, а последние байты перед "
                                           "обрывом не считаются"),
                            true);
    }
}

bool RelaySide::IsOpen() const
{
    if (Socket.bytesAvailable() > 0) {
        return true;
    }
    if (Socket.state() != QAbstractSocket::ConnectedState) {
        return Socket.state() != QAbstractSocket::UnconnectedState;
    }
    return !PeerClosed() || SystemHoldsBytes();
}

bool RelaySide::TcpInfo(tcp_info &Info) const
{
    socklen_t length = sizeof Info;
    if (::getsockopt(static_cast<int>(Socket.socketDescriptor()), IPPROTO_TCP, TCP_INFO, &Info, &length) != 0) {
        return false;
    }
    // An older system gives less: the counts it does not give are marked.
    if (length < offsetof(tcp_info, tcpi_bytes_retrans) + sizeof Info.tcpi_bytes_retrans) {
        Info.tcpi_bytes_retrans = NotTold;
    }
    return true;
}

bool RelaySide::TcpState(quint8 &State) const
{
    tcp_info info{};
    if (!TcpInfo(info)) {
        return false;
    }
    State = info.tcpi_state;
    return true;
}

bool RelaySide::PeerEnded() const
{
    quint8 state = 0;
    return Kind.HalfCloses && Socket.state() == QAbstractSocket::ConnectedState && TcpState(state)
           && (state == TcpCloseWait || state == TcpLastAck || state == TcpClosing || state == TcpClose);
}

bool RelaySide::PeerClosed() const
{
    if (Socket.state() != QAbstractSocket::ConnectedState) {
        return Socket.state() == QAbstractSocket::UnconnectedState;
    }
    if (Kind.HalfCloses) {
        quint8 state = 0;
        // A probe that fails tells nothing: the socket's own state stands.
        return TcpState(state) && (state == TcpClose || state == TcpTimeWait);
    }
    pollfd watched{.fd = static_cast<int>(Socket.socketDescriptor()), .events = POLLRDHUP, .revents = 0};
    // A probe that fails tells nothing: the socket's own state stands.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool RelaySide::Delivered() const
{
    if (Socket.bytesToWrite() > 0) {
        return false;
    }
    if (Socket.state() != QAbstractSocket::ConnectedState) {
        return true;
    }
    int unsent = 0;
    // Unknown counts as not delivered: the side then waits for its peer's close.
    return ::ioctl(static_cast<int>(Socket.socketDescriptor()), SIOCOUTQ, &unsent) == 0 && unsent == 0;
}

bool RelaySide::SystemHoldsBytes() const
{
    int unread = 0;
    // Unknown counts as holding some: a side is closed only when nothing of it can be lost.
    return ::ioctl(static_cast<int>(Socket.socketDescriptor()), FIONREAD, &unread) != 0 || unread > 0;
}

RelaySocketState RelaySide::State() const
{
    switch (Socket.state()) {
    case QAbstractSocket::UnconnectedState:
        return RelaySocketState::Closed;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return RelaySocketState::Connecting;
    case QAbstractSocket::ConnectedState:
        return RelaySocketState::Connected;
    case QAbstractSocket::ListeningState:
        return RelaySocketState::Listening;
    case QAbstractSocket::ClosingState:
        return RelaySocketState::Closing;
    case QAbstractSocket::BoundState:
        return RelaySocketState::Open;
    }
    return RelaySocketState::Closed;
}

void RelaySide::Close() const
{
    const QSignalBlocker blocker(Socket);
    Socket.abort();
}

bool RelaySide::HoldLastSegment(QString &ErrText) const
{
    const int hold = 1;
    if (::setsockopt(static_cast<int>(Socket.socketDescriptor()), IPPROTO_TCP, TCP_CORK, &hold, sizeof hold) == 0) {
        return true;
    }
    ErrText = qt_error_string(errno);
    return false;
}

bool RelaySide::EndWriting(QString &ErrText) const
{
    if (::shutdown(static_cast<int>(Socket.socketDescriptor()), SHUT_WR) == 0) {
        return true;
    }
    ErrText = qt_error_string(errno);
    return false;
}

QString RelaySide::Name() const
{
    return QLatin1String(Kind.Name);
}
