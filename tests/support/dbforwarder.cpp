/*
 * Relays TCP connections from a local listener to the database port named by the test's ODBC data
 * source, on one thread of its own, and can turn every passed connection silent or reset it to act
 * out a lost or failed database host. Run polls the listener, an eventfd that wakes it, and both
 * ends of each Pair, moving bytes through each pair's two buffers. SetMode stores the mode and
 * waits until the loop has run a pass with it; a pass covers the requests counted when it began.
 * DataSource writes an ini that points a new data source at this listener, so the engine connects
 * through it.
 */
#include "dbforwarder.h"

#include "odbcini.h"
#include "rawsockets.h"

#include <QDir>

#include <cstring>
#include <linux/filter.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <vector>

namespace
{
// The most time a pass waits, which also bounds how late a stop or a new mode can be noticed if
// the wake is missed.
constexpr int PollMs = 50;
constexpr qsizetype Block = 64 * 1024;

// One connection passed on: the client's descriptor, the server's, and what waits for each.
struct Pair
{
    // Both descriptors are owned by Run, which closes them when the pair ends or the loop stops.
    int Client = -1;
    int Server = -1;
    QByteArray ToServer;
    QByteArray ToClient;
};

// A linger of zero seconds makes close send a reset instead of an orderly end, so the peer sees a
// broken connection at once.
void ResetSocket(int Socket)
{
    const linger abortive{1, 0};
    ::setsockopt(Socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(Socket);
}

// Reads what From has for Pending; false at its end or on an error.
bool ReadInto(int From, QByteArray &Pending)
{
    char buffer[Block];
    const ssize_t got = ::recv(From, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
        Pending.append(buffer, got);
        return true;
    }
    // A read that would block is no end: 0 bytes read, or any other error, ends the pair.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// A host switched off acknowledges nothing: a filter that drops every segment before TCP sees it leaves
// the peer's data and keepalive probes unanswered with the connection still open.
void SetSilenced(int Socket, bool Silenced)
{
    // A one-instruction classic BPF program that returns 0 keeps no bytes of any packet.
    sock_filter dropAll{BPF_RET | BPF_K, 0, 0, 0};
    const sock_fprog program{1, &dropAll};
    const int unused = 0;
    const int done = Silenced ? ::setsockopt(Socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program)
                              : ::setsockopt(Socket, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
    if (done != 0) {
        qWarning("the forwarder cannot change a connection's filter: %s", strerror(errno));
    }
}

bool WriteFrom(int To, QByteArray &Pending)
{
    const ssize_t sent = ::send(To, Pending.constData(), size_t(Pending.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
        Pending.remove(0, sent);
        return true;
    }
    return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

} // namespace

DbForwarder::DbForwarder()
{
    // Zero covers both an unset port and one that does not read as a number, and leaves the
    // forwarder without a thread.
    m_target = OdbcIniValue(RunOdbcIni(), qEnvironmentVariable("QM_TEST_ODBC_DSN"), QStringLiteral("Port")).toUShort();
    if (m_target == 0) {
        m_error = QStringLiteral("no port of the data source QM_TEST_ODBC_DSN in ODBCINI");
        return;
    }
    // Non-blocking, so the drain read in Run never stalls when the counter is already zero.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address = SocketAddress(QStringLiteral("127.0.0.1"), 0);
    socklen_t length = sizeof address;
    if (m_wake < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        m_error = QStringLiteral("the forwarder cannot listen");
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

DbForwarder::~DbForwarder()
{
    // The eventfd write cuts the current poll short, so the join waits at most one pass.
    m_stopping = true;
    ::eventfd_write(m_wake, 1);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
    }
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

bool DbForwarder::IsReady(QString &ErrString) const
{
    ErrString = m_error;
    return m_error.isEmpty();
}

QString DbForwarder::DataSource(const QString &Folder, QString &ErrString)
{
    const QString name = QStringLiteral("QuillmarshForwarded%1").arg(m_port);
    const QString database =
        OdbcIniValue(RunOdbcIni(), qEnvironmentVariable("QM_TEST_ODBC_DSN"), QStringLiteral("Database"));
    const QString path = QDir(Folder).filePath(QStringLiteral("forwarded-odbc.ini"));
    // Each forwarder's port gives its data source a distinct name; an empty name means the ini
    // could not be written.
    return UseOdbcIniWith(path, name, m_port, database, ErrString) ? name : QString();
}

void DbForwarder::SetMode(Mode NewMode)
{
    std::unique_lock lock(m_mutex);
    m_mode = NewMode;
    const quint64 asked = ++m_asked;
    ::eventfd_write(m_wake, 1);
    // Without a thread no pass would ever raise m_done, so the wait ends on a forwarder that never
    // started.
    m_applied.wait(lock, [this, asked] { return m_done >= asked || !m_thread.joinable(); });
}

int DbForwarder::Accepted() const
{
    return m_accepted;
}

void DbForwarder::Run()
{
    std::vector<Pair> pairs;
    std::vector<int> held;
    Mode applied = Mode::Pass;
    while (!m_stopping) {
        quint64 asked = 0;
        {
            const std::lock_guard lock(m_mutex);
            asked = m_asked;
        }
        // Read after the request count, so the mode is at least as new as the last request that
        // count covers; m_done may then be set to it.
        const Mode mode = m_mode;
        // The filter changes only on entering or leaving Silent, for the clients of existing
        // pairs.
        if ((mode == Mode::Silent) != (applied == Mode::Silent)) {
            for (const Pair &pair : pairs) {
                SetSilenced(pair.Client, mode == Mode::Silent);
            }
        }
        applied = mode;
        // Reset ends every pair now; clients accepted while Reset holds are reset at accept, since
        // no server socket is made.
        if (mode == Mode::Reset) {
            for (const Pair &pair : pairs) {
                ResetSocket(pair.Client);
                ResetSocket(pair.Server);
            }
            pairs.clear();
        }
        // Held connections were never answered: once the host is back or gone for good they end.
        if (mode != Mode::Silent) {
            for (int socket : held) {
                ResetSocket(socket);
            }
            held.clear();
        }
        // The listener, then what wakes the loop for a new mode, then the pairs.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // Only Pass watches pairs, so in Silent and Reset nothing passes.
        if (mode == Mode::Pass) {
            for (const Pair &pair : pairs) {
                watched.push_back(
                    {pair.Client,
                     short((pair.ToServer.isEmpty() ? POLLIN : 0) | (pair.ToClient.isEmpty() ? 0 : POLLOUT)),
                     0});
                watched.push_back(
                    {pair.Server,
                     short((pair.ToClient.isEmpty() ? POLLIN : 0) | (pair.ToServer.isEmpty() ? 0 : POLLOUT)),
                     0});
            }
        }
        ::poll(watched.data(), watched.size(), PollMs);
        if (watched[1].revents & POLLIN) {
            eventfd_t ignored = 0;
            ::eventfd_read(m_wake, &ignored);
        }
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++m_accepted;
                const sockaddr_in target = SocketAddress(QStringLiteral("127.0.0.1"), m_target);
                const int server = mode == Mode::Pass ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
                if (mode == Mode::Silent) {
                    // Held, not paired: the client's connect succeeded but nothing will ever
                    // answer it.
                    held.push_back(client);
                } else if (server >= 0
                           && ::connect(server, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0) {
                    pairs.push_back({client, server, {}, {}});
                } else {
                    if (server >= 0) {
                        ::close(server);
                    }
                    ResetSocket(client);
                }
            }
        }
        // The pairs watched are those of the loop's start, two entries each; backwards, so that an
        // ended one is erased without moving those still to be looked at.
        for (size_t i = mode == Mode::Pass ? (watched.size() - 2) / 2 : 0; i-- > 0;) {
            // With two pairs watched there are six entries, so i runs 1, 0 and pair i reads
            // entries 2+2i and 3+2i; a pair accepted in this pass lies beyond them and waits for
            // the next pass.
            Pair &pair = pairs[i];
            const short client = watched[2 + 2 * i].revents;
            const short server = watched[3 + 2 * i].revents;
            bool open = true;
            if (client & (POLLIN | POLLHUP | POLLERR)) {
                // The read comes first so that it is always done, even after the other end has
                // ended.
                open = ReadInto(pair.Client, pair.ToServer) && open;
            }
            if (server & (POLLIN | POLLHUP | POLLERR)) {
                open = ReadInto(pair.Server, pair.ToClient) && open;
            }
            if (open && !pair.ToServer.isEmpty() && (server & POLLOUT)) {
                open = WriteFrom(pair.Server, pair.ToServer);
            }
            if (open && !pair.ToClient.isEmpty() && (client & POLLOUT)) {
                open = WriteFrom(pair.Client, pair.ToClient);
            }
            // Either end's close or error ends both sides with an orderly close.
            if (!open) {
                ::close(pair.Client);
                ::close(pair.Server);
                pairs.erase(pairs.begin() + qsizetype(i));
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            // Set only after a whole pass, so SetMode returns once the new mode has reached every
            // pair and any new client.
            m_done = asked;
        }
        m_applied.notify_all();
    }
    // On stop every connection is closed in order, not reset.
    for (const Pair &pair : pairs) {
        ::close(pair.Client);
        ::close(pair.Server);
    }
    for (int socket : held) {
        ::close(socket);
    }
}
