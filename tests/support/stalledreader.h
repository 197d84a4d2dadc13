#pragma once

#include <QByteArray>

// What reached a socket that stopped reading, for a peer that runs in this process (the relay): once
// that peer's system sees the reader's window shut with nothing of its own unacknowledged, no byte
// more can reach the reader, however long the peer's thread was held up before it sent its last.
// What lies unread in Socket's receive queue then (it stays in the queue), or nothing when the window
// has not shut within WaitMs.
QByteArray UnreadOnceFull(int Socket, int WaitMs);
