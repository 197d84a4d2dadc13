/*
 * Each accepted socket gets a shared Peer that records its bytes and whether it closed, appended
 * to m_peers in accept order, so an index names the same connection for good. The handlers capture
 * the Peer, not an index. The accessors answer empty, false or 0 for an index out of range,
 * because value() gives a null pointer there. The waits run the event loop, and the event loop is
 * what runs the handlers.
 */
#include "recordingouter.h"

#include <QTest>

RecordingOuter::RecordingOuter()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto peer = std::make_shared<Peer>();
            peer->Socket = socket;
            m_peers.append(peer);
            connect(socket, &QTcpSocket::readyRead, this, [peer] { peer->Received += peer->Socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [peer] { peer->Closed = true; });
        }
    });
    // Port 0 lets the system pick the port, which Port() reads back; the handler is connected
    // first, so no connection goes unhandled.
    m_server.listen(QHostAddress(QHostAddress::LocalHost));
}

RecordingOuter::~RecordingOuter()
{
    for (const auto &peer : std::as_const(m_peers)) {
        // Handlers are detached first, so the abort records nothing more; the sockets are children
        // of the server and go with it.
        peer->Socket->disconnect(this);
        peer->Socket->abort();
    }
}

quint16 RecordingOuter::Port() const
{
    return m_server.serverPort();
}

qsizetype RecordingOuter::Count() const
{
    return m_peers.size();
}

QByteArray RecordingOuter::Received(qsizetype Connection) const
{
    return m_peers.value(Connection) ? m_peers.at(Connection)->Received : QByteArray();
}

bool RecordingOuter::IsClosed(qsizetype Connection) const
{
    return m_peers.value(Connection) && m_peers.at(Connection)->Closed;
}

qint64 RecordingOuter::Pending(qsizetype Connection) const
{
    return m_peers.value(Connection) ? m_peers.at(Connection)->Socket->bytesToWrite() : 0;
}

quint16 RecordingOuter::PeerPort(qsizetype Connection) const
{
    return m_peers.value(Connection) ? m_peers.at(Connection)->Socket->peerPort() : 0;
}

void RecordingOuter::Send(qsizetype Connection, const QByteArray &Bytes)
{
    if (m_peers.value(Connection)) {
        m_peers.at(Connection)->Socket->write(Bytes);
    }
}

void RecordingOuter::Close(qsizetype Connection)
{
    if (m_peers.value(Connection)) {
        m_peers.at(Connection)->Socket->disconnectFromHost();
    }
}

bool RecordingOuter::WaitForCount(qsizetype Count, int TimeoutMs) const
{
    return QTest::qWaitFor([&] { return m_peers.size() >= Count; }, TimeoutMs);
}

bool RecordingOuter::WaitForBytes(qsizetype Connection, qsizetype Count, int TimeoutMs) const
{
    return QTest::qWaitFor([&] { return Received(Connection).size() >= Count; }, TimeoutMs);
}

bool RecordingOuter::WaitForClose(qsizetype Connection, int TimeoutMs) const
{
    return QTest::qWaitFor([&] { return IsClosed(Connection); }, TimeoutMs);
}
