/*
 * Finds the other end of Socket among this process's descriptors by matching addresses, then reads
 * that end's TCP state until its send window is zero with nothing unacknowledged. Socket's unread
 * count is taken between two such reads whose acknowledged byte counts agree.
 */
#include "stalledreader.h"

#include <QDeadlineTimer>
#include <QDir>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace
{
constexpr int LookMs = 10;

bool SameAddress(const sockaddr_in &One, const sockaddr_in &Other)
{
    return One.sin_port == Other.sin_port && One.sin_addr.s_addr == Other.sin_addr.s_addr;
}

bool Addresses(int Socket, sockaddr_in &Self, sockaddr_in &Peer)
{
    socklen_t selfLength = sizeof Self;
    socklen_t peerLength = sizeof Peer;
    return ::getsockname(Socket, reinterpret_cast<sockaddr *>(&Self), &selfLength) == 0
           && ::getpeername(Socket, reinterpret_cast<sockaddr *>(&Peer), &peerLength) == 0;
}

// This process's own end of Socket's connection, or -1.
int PeerInProcess(int Socket)
{
    sockaddr_in self{};
    sockaddr_in peer{};
    if (!Addresses(Socket, self, peer)) {
        return -1;
    }
    // Entries are descriptor numbers; those that are not connected sockets fail getsockname or
    // getpeername and are skipped. The match needs each end's own address to be the other's peer.
    const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : descriptors) {
        const int descriptor = name.toInt();
        sockaddr_in theirSelf{};
        sockaddr_in theirPeer{};
        if (descriptor != Socket && Addresses(descriptor, theirSelf, theirPeer) && SameAddress(theirSelf, peer)
            && SameAddress(theirPeer, self)) {
            return descriptor;
        }
    }
    return -1;
}

// The peer's window toward the reader is shut and all it sent is acknowledged; Acknowledged is what
// was.
bool Shut(int Peer, quint64 &Acknowledged)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(Peer, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return false;
    }
    // tcpi_snd_wnd is the window the reader last offered; tcpi_unacked counts the segments sent
    // and not yet acknowledged.
    Acknowledged = info.tcpi_bytes_acked;
    return info.tcpi_snd_wnd == 0 && info.tcpi_unacked == 0;
}
} // namespace

qint64 UnreadOnceFull(int Socket, int WaitMs)
{
    // When no end is found here, the loop never runs and -1 comes back at once.
    const int peer = PeerInProcess(Socket);
    const QDeadlineTimer deadline(WaitMs);
    while (peer >= 0 && !deadline.hasExpired()) {
        quint64 before = 0;
        quint64 after = 0;
        int unread = 0;
        // Nothing reached the reader between the two looks: the unread count is the last.
        if (Shut(peer, before) && ::ioctl(Socket, FIONREAD, &unread) == 0 && Shut(peer, after) && before == after) {
            return unread;
        }
        // Waits at most LookMs between looks, sooner if the connection is hung up.
        pollfd watched{Socket, POLLRDHUP, 0};
        ::poll(&watched, 1, LookMs);
    }
    return -1;
}
