#pragma once

#include <QString>

#include <deque>

// What of the bytes written to one side of a relay pair has reached its peer, for the host: bytes
// are offered once they have reached it, no piece longer than one write, and a request's URL with the
// first of its bytes. What waits with the relay's system when the peer closes or resets is thrown
// away unsent, and so is never offered.
class DeliveryCount final
{
public:
    struct Piece
    {
        qint64 Length = 0;
        QString URL;
    };

    // Bytes written to the socket; URL is the request they start, or empty.
    void Add(qint64 Bytes, const QString &URL);
    // The next piece not offered yet of the first Reached bytes written (those that have reached
    // the peer); false when there is none.
    bool Next(qint64 Reached, Piece &Next);
    qint64 Written() const;
    // Written and not offered yet.
    qint64 Unoffered() const;

private:
    struct Write
    {
        qint64 End = 0;
        QString URL;
    };

    qint64 m_written = 0;
    qint64 m_offered = 0;
    std::deque<Write> m_writes;
};
