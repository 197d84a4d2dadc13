#pragma once

#include <QObject>
#include <QTimer>

// Keeps the clocks' readings (ClockReadings) in the data folder while the program runs, so that the
// next start finds how far the wall clock moved while the program was stopped and carries that move
// into the seances as it carries one made while it runs. The file's readings name the carry they
// follow; the readings of each carry are kept in the database with it (carriedreadings.h), and a
// start compares with those when the file's are older than the last carry.
class ClockKeeper final : public QObject
{
    Q_OBJECT

public:
    // How often the readings are stored: after a machine restart, the bound of what a move back
    // proven by the last readings may give away (with the time the program was down).
    static constexpr int RefreshMs = 3000;

    explicit ClockKeeper(QObject *parent = nullptr);
    ~ClockKeeper() override;
    ClockKeeper(const ClockKeeper &) = delete;
    ClockKeeper &operator=(const ClockKeeper &) = delete;

    // At the start, before anything decides on the seances: carries the move made while the program
    // was stopped (FollowClockMove), then stores the readings every RefreshMs. A failure is logged
    // and the start goes on; a move not carried stays pending, as a live one does.
    void Start();

    // A move was just carried, its readings written with the seances under CarryId: the file's
    // readings follow that carry from now on, and go to the file now. Should the file not take
    // them, the next start compares with the database's readings of the carry.
    static void Carried(qint64 CarryId);

    // The program stops, while the main log still takes a failed store's line: the readings of its
    // last moment are stored (the closest a restart can compare with), then no more.
    static void Finish();

private:
    void Store();

    QTimer m_timer;
    // Stores that failed in a row: the fault is logged when it begins and when it ends.
    qint64 m_failedStores = 0;
};
