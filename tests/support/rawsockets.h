#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// What the drivers that speak to the program on raw descriptors share: a steady clock in
// nanoseconds, an IPv4 address for bind and connect, a connection from a given address, and what
// reached a socket that stopped reading.

inline qint64 SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline sockaddr_in SocketAddress(const QString &IP, quint16 Port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    inet_pton(AF_INET, IP.toLatin1().constData(), &address.sin_addr);
    return address;
}

// A non-blocking connection from the address From to Port on 127.0.0.1, its connect under way: its
// descriptor, or -1 with errno set.
inline int ConnectFrom(const QString &From, quint16 Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in local = SocketAddress(From, 0);
    const sockaddr_in remote = SocketAddress(QStringLiteral("127.0.0.1"), Port);
    if (fd >= 0
        && (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
            || (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0
                && errno != EINPROGRESS))) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// What lies unread in Socket's receive queue once nothing more has come for QuietMs (by then the
// system has also sent its delayed acknowledgement, within 200 ms); it stays in the queue.
inline QByteArray UnreadOnceQuiet(int Socket, int QuietMs)
{
    constexpr int LookMs = 100;
    int unread = -1;
    for (int quietMs = 0; quietMs < QuietMs;) {
        int now = 0;
        ::ioctl(Socket, FIONREAD, &now);
        quietMs = now == unread ? quietMs + LookMs : 0;
        unread = now;
        pollfd watched{Socket, POLLRDHUP, 0};
        ::poll(&watched, 1, LookMs);
    }
    // What came is acknowledged now, not after the system's delay.
    const int quick = 1;
    ::setsockopt(Socket, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
    QByteArray bytes(unread, Qt::Uninitialized);
    bytes.resize(qMax<ssize_t>(::recv(Socket, bytes.data(), size_t(unread), MSG_PEEK | MSG_DONTWAIT), 0));
    return bytes;
}
