#pragma once

#include "core/seancecount.h"

#include <QtGlobal>

#include <vector>

// What the client protocol reads from and tells the computers view: each computer's state (0 idle,
// a seance code, -3 off line), started shortcuts, and the internet permission and traffic count of
// the seance it runs.
class ComputerStates
{
public:
    virtual ~ComputerStates() = default;

    // -1 when the computer has no tile.
    virtual qint32 UserState(qint32 ComputerNum) = 0;
    virtual void SetUserState(qint32 ComputerNum, qint32 State) = 0;
    virtual void ShortcutStarted(qint32 ComputerNum, qint32 ShortcutCode) = 0;
    virtual bool IsInternetAllowed(qint32 ComputerNum) = 0;
    // Adds bytes to the running seance's counts; false when its hourly limit refuses them.
    virtual bool IncreaseCurSeanceTraffic(qint32 ComputerNum, qint32 Download, qint32 Upload) = 0;

    // The counts of running seances that changed since they were last written: the Traffic records'
    // transaction writes them too, so that a crash loses no more than the records do.
    virtual std::vector<SeanceCount> UnwrittenCounts()
    {
        return {};
    }

    // Counts that are now in the database.
    virtual void CountsWritten(const std::vector<SeanceCount> &Counts)
    {
        Q_UNUSED(Counts);
    }
};
