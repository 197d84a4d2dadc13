#pragma once

#include "core/seancecount.h"
#include "core/waitingtraffic.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <vector>

class ComputerStates;

// The relay's "Traffic" records on their way to the database, with the counts of the running seances
// they belong to. The records of a turn of the event loop are written together as it ends, in a
// transaction of their own and never inside another's, and the counts that changed go in the same
// transaction (on their own within CountsEveryMs when no record goes): a crash loses no more than
// the last turn's records and the last second's counts. A batch that fails for the database's
// reason (its disk, its file, its connection, a lock) is kept and tried again. A batch refused
// otherwise is set aside from the queue's head and its records are tried one by one in slices across
// turns, the later batches going on meanwhile; a record refused again is tried no sooner than
// AsideRetryMs later. A record is given up, with its error line, only when it was refused
// MostRefusals times while the database took other records after it, over at least RefusalSpanMs;
// a refusal met while a fault is known counts against no record.
// A fault is logged once as it starts and once as writes succeed again, with how many records waited.
class TrafficLog final : public QObject
{
    Q_OBJECT

public:
    // Records that wait in memory at most: more than a busy club's day (some 30,000 an hour).
    static constexpr qsizetype MostWaiting = 1000000;
    // Records written in one transaction at most: a turn stays short when many have waited (on a
    // server some 120 ms for these, each record reading its computer and inserting itself).
    static constexpr qsizetype BatchRecords = 200;
    // Times a record may be refused while the database takes others before it is given up.
    static constexpr quint8 MostRefusals = 3;
    // The least time between a record's first refused try and the one that gives it up (SteadyClock):
    // a passing fault never looks like the record's own refusal.
    static constexpr qint64 RefusalSpanMs = 30000;
    // A record refused is tried again no sooner than this (SteadyClock).
    static constexpr qint64 AsideRetryMs = 10000;
    // A turn's one-record tries stop once the turn has held the window this long.
    static constexpr qint64 SliceMs = 40;
    // Counts that changed with no record to go with them are written this often.
    static constexpr int CountsEveryMs = 1000;

    // Counts, when given, is asked for the running seances' counts at each write.
    explicit TrafficLog(ComputerStates *Counts = nullptr, QObject *Parent = nullptr);
    ~TrafficLog() override;

    // A record of a request that reached the outer proxy: Computer is the computer's record code.
    void Add(qint32 ComputerNum, qint32 Computer, const QDateTime &AccessTime, const QString &URL);
    // A running seance's counts changed: they are written within CountsEveryMs.
    void CountsChanged();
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
        // Its own tries that failed, whatever the reason.
        quint8 Failures = 0;
        // Its tries refused while the database took others after the try before.
        quint8 Refusals = 0;
        // SteadyClock at its first failed try, and when it may be tried again.
        qint64 FirstFailureMs = 0;
        qint64 DueMs = 0;
        // The writes taken when it last failed: a later one shows the database taking others.
        quint64 TakenAtFailure = 0;
    };

    using Records = std::deque<Record>;

    enum class Result
    {
        Written,
        // Refused by the database that could have taken it: perhaps for a reason of the record's own.
        Refused,
        // The database's fault: everything waits.
        Fault,
    };

    // One turn: a batch, the counts, a slice of the one-by-one tries; the next turn planned.
    void FlushTurn();
    void Plan();
    // Writes the front batch with the counts; a batch refused goes to the one-by-one tries. False on
    // the database's fault.
    bool WriteBatch(QString &ErrString);
    // Whether changed counts are to be written now; the counts to write, asked of the computers view.
    bool CountsDue() const;
    std::vector<SeanceCount> TakeCounts();
    // Writes the counts alone, when no record goes with them.
    void WriteCounts();
    void CountsTaken(const std::vector<SeanceCount> &Counts);
    void CountsRefused(const QString &ErrString);
    // Set-aside records whose time has come start a pass of one-by-one tries.
    void BringDue();
    void StartPass();
    // Tries the pass's records one by one until BudgetMs of Slice are used (-1: no limit); at least
    // one. False on the database's fault, ErrString saying it.
    bool PassSlice(const QElapsedTimer &Slice, qint64 BudgetMs, QString &ErrString);
    void PassEnded();
    // A record refused: given up with its line after its refusals, else set aside.
    void Refused(Record Refused, const QString &ErrString);
    // A write went through.
    void Taken();
    // Drops, each with its error line, the front batch's records whose computer no longer exists.
    bool DropRefused();
    void FaultStarts(const QString &ErrString);
    void FaultEnds();
    QString Span() const;
    Result Save(const Records::const_iterator &First,
                const Records::const_iterator &Last,
                const std::vector<SeanceCount> &Counts,
                QString &ErrString);

    Records m_waiting;
    // Records of refused batches, tried one by one.
    Records m_pass;
    // Records refused on their own, waiting for their next try.
    Records m_aside;
    QTimer m_turn;
    ComputerStates *m_counts;
    bool m_fault = false;
    // Writes that went through: a record refused before a later one was refused beside others.
    quint64 m_taken = 0;
    quint64 m_takenAtPass = 0;
    bool m_passOpen = false;
    // The pass's refused tries of records never refused before, since the last write that went
    // through: a run of them at the pass's end is the database's fault.
    qsizetype m_trailingFirst = 0;
    QString m_passError;
    // Counts changed since they were last written, and when they were.
    bool m_countsPending = false;
    bool m_countsRefused = false;
    QElapsedTimer m_sinceCounts;
    // Records given up since the fault began because MostWaiting were waiting.
    qsizetype m_overflow = 0;
    // How many wait, for the main log's line after lines were lost. Last, so that it goes first.
    WaitingTraffic m_told;
};
