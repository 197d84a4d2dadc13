#pragma once

#include <QtGlobal>

// What reached a socket that stopped reading, for a peer that runs in this process (the relay): once
// that peer's system sees the reader's window shut with nothing of its own unacknowledged, no byte
// more can reach the reader, however long the peer's thread was held up before it sent its last.
// How many bytes lie unread in Socket's receive queue then, or -1 when the window has not shut
// within WaitMs. They are counted, not read: any read, a peek too, lets the system widen the window
// it offers, and the peer sends more.
qint64 UnreadOnceFull(int Socket, int WaitMs);
