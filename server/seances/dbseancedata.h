#pragma once

#include "seances/seancedata.h"
#include "seances/unsavedtraffic.h"

// The tiles' data in the program's open database, through the settings store and the computer,
// seance and night lookups. Failed reads that the interface cannot return go to the main log.
// Traffic counters that the database refuses are kept here until it takes them.
class DbSeanceData final : public SeanceData
{
public:
    QList<qint32> ComputerNums() override;
    // Rebuilds the program's cache of computer numbers.
    void ComputersChanged() override;
    bool ComputerExists(qint32 Num) override;
    QString ComputerIP(qint32 Num) override;
    QString ComputerName(qint32 Num) override;
    std::optional<Seance> SeanceAt(qint32 Num, const QDateTime &Moment, QString &ErrString) override;
    std::optional<Seance> SeanceFrom(qint32 Num, const QDateTime &Moment, QString &ErrString) override;
    std::optional<Seance> FindSeance(qint32 Code, QString &ErrString) override;
    bool TakeSeanceRetold(qint32 Code) override;
    std::optional<bool> DesktopAllowsInternet(qint32 Desktop) override;
    bool SaveSeanceTraffic(qint32 Code, Currency Downloaded, Currency Uploaded, QString &ErrString) override;
    void WriteKeptTraffic() override;
    void TrafficWritten(qint32 Code) override;
    void ReleaseKeptTraffic() override;
    NightInfo NightState(qint32 Num, const QDateTime &Moment) override;
    NightInfo NightStateWith(qint32 Num, const QDateTime &Moment, const std::optional<Seance> &Running) override;
    bool IsNightTime(const QDateTime &Moment) override;
    QString ConfigValue(const QString &Name) override;
    std::optional<QString> ShortcutCaption(qint32 Code) override;
    bool DatabaseAway() override;

private:
    static bool WriteTraffic(qint32 Code, UnsavedTraffic::Counters Counters, QString &ErrString);
    // The seance with the counters kept for it, if any: they are newer than the record's.
    std::optional<Seance> WithKeptTraffic(std::optional<Seance> Seance) const;
    // Writes what is kept, each seance on its own, until the database refuses before any write
    // went through; Written counts the kept counters of this fault already written, Takes whether a
    // write just went through.
    void WriteKept(qsizetype Written, bool Takes);
    // Logs the figures of seances refused on their own too often, and forgets them.
    void GiveUp(const std::vector<qint32> &Seances);

    // A call's tries stop once it has held the window this long.
    static constexpr qint64 SliceMs = 40;

    UnsavedTraffic m_unsaved;
};
