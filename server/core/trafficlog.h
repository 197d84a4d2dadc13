#pragma once

#include "core/waitingtraffic.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

// The relay's "Traffic" records on their way to the database. The records of a turn of the event loop
// are written together as it ends, in a transaction of their own and never inside another's: a turn
// that finds a transaction open waits for a later one. A batch the database does not take (a lock it
// cannot get in time, the database away, a disk full or read-only) is kept and tried again; a record
// refused on its own (its computer deleted meanwhile, or refused while the records beside it are
// written) takes no other with it and is dropped with its error line. A fault is logged once as it
// starts and once as writes succeed again, with how many records waited.
class TrafficLog final : public QObject
{
    Q_OBJECT

public:
    // Records that wait in memory at most: more than a busy club's day (some 30,000 an hour).
    static constexpr qsizetype MostWaiting = 1000000;
    // Records written in one transaction at most: a turn stays short when many have waited (on a
    // server some 120 ms for these, each record reading its computer and inserting itself).
    static constexpr qsizetype BatchRecords = 200;
    // Times a record may be refused while others are written before it is given up.
    static constexpr quint8 MostRefusals = 3;

    explicit TrafficLog(QObject *Parent = nullptr);
    ~TrafficLog() override;

    // A record of a request that reached the outer proxy: Computer is the computer's record code.
    void Add(qint32 ComputerNum, qint32 Computer, const QDateTime &AccessTime, const QString &URL);
    // Writes the records that wait, as far as the database takes them now, however many turns that
    // would take; what is still unwritten is logged with its figures (how many, from when to when) and
    // given up. For the program's end.
    void FlushAll();
    // Records not yet written.
    qsizetype Waiting() const;

private:
    struct Record
    {
        qint32 ComputerNum = 0;
        qint32 Computer = 0;
        QDateTime AccessTime;
        // Kept as UTF-8: a day of waiting records takes half the memory.
        QByteArray URL;
        // Its own tries that failed, whatever the reason: the order of the next ones.
        quint8 Failures = 0;
        // Its own tries refused while the database took others.
        quint8 Refusals = 0;
        // Written or given up: leaves the queue.
        bool Done = false;
    };

    enum class Outcome
    {
        Written,
        // Records refused on their own were dropped: the rest may go at once.
        Dropped,
        Fault,
    };

    // One batch from the front; written records leave the queue.
    Outcome WriteBatch(QString &ErrString);
    // One turn's try, the next one planned.
    void FlushTurn();
    // Drops, each with its error line, the front batch's records whose computer no longer exists.
    bool DropRefused();
    // Tries the front batch's records one by one, those that failed least first: Dropped when the
    // database took any (the others refused on their own), Fault when it refused the first.
    Outcome WriteEach(QString &ErrString);
    // A record refused on its own once more; given up with its line after MostRefusals.
    void Refused(Record &Refused, const QString &ErrString);
    void FaultStarts(const QString &ErrString);
    void FaultEnds();
    QString Span() const;
    static bool Save(const std::deque<Record>::const_iterator &First,
                     const std::deque<Record>::const_iterator &Last,
                     QString &ErrString);

    std::deque<Record> m_waiting;
    QTimer m_turn;
    bool m_fault = false;
    // Records given up since the fault began because MostWaiting were waiting.
    qsizetype m_overflow = 0;
    // How many wait, for the main log's line after lines were lost. Last, so that it goes first.
    WaitingTraffic m_told;
};
