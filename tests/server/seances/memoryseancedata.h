/*
 * In-memory implementation of SeanceData whose public containers a test fills directly and whose
 * overrides answer the tile's queries from them. Computers, seances with their computers,
 * desktops' internet flags, night states, settings and shortcut captions are plain values.
 * ReadError, SaveError and Away make lookups fail or report the database lost. The counters Saves,
 * SeanceReads and NightReads let a test check how often the tile read or wrote. RecordingFeedback,
 * a TileFeedback, only collects what the tiles ask for, so a test compares beeps, forwards and the
 * logged, informed and shown texts afterwards.
 */
#pragma once

#include "seances/seancedata.h"
#include "seances/tilefeedback.h"

#include <QHash>
#include <QMap>
#include <QStringList>

// The club's records as plain values, for the tile's decisions; the database-backed data has its
// own suite.
class MemorySeanceData : public SeanceData
{
public:
    struct Computer
    {
        qint32 Num = 0;
        QString IP;
        QString Name;
    };

    // Kept in insertion order: ComputerNums returns the numbers in that order, and Find returns
    // the first entry on a duplicate Num.
    QList<Computer> Computers;
    // Seance code → seance, and which computer runs it.
    QMap<qint32, Seance> Seances;
    // A seance code missing here reads as computer 0 through QHash::value, so SeanceAt and
    // SeanceFrom never match it for a positive computer number.
    QHash<qint32, qint32> SeanceComputer;
    QHash<qint32, bool> DesktopInternet;
    // A computer without an entry gets a default-constructed NightInfo from NightState.
    QHash<qint32, NightInfo> Nights;
    QHash<QString, QString> Config;
    QHash<qint32, QString> Shortcuts;
    bool NightTime = false;
    // When non-empty, SaveSeanceTraffic fails with this text, which wins over ReadError when both
    // are set.
    QString SaveError;
    // While set, every seance lookup fails with it, as a database that cannot be read.
    QString ReadError;
    // The connection to the database is lost.
    bool Away = false;
    // Each counter goes up before any failure check, so failed calls are counted too; FindSeance
    // counts nowhere.
    int Saves = 0;
    int SeanceReads = 0;
    int NightReads = 0;

    void AddComputer(qint32 num)
    {
        Computers.append({num, QStringLiteral("127.0.0.%1").arg(num), QString()});
    }

    void AddSeance(qint32 code, qint32 num, const QDateTime &begin, const QDateTime &end, qint32 desktop = 1)
    {
        Seance s;
        s.Code = code;
        s.BeginDate = begin;
        s.EndDate = end;
        s.Desktop = desktop;
        // A code already present is replaced, and its computer is reassigned to num.
        Seances.insert(code, s);
        SeanceComputer.insert(code, num);
    }

    QList<qint32> ComputerNums() override
    {
        QList<qint32> nums;
        for (const Computer &c : Computers) {
            nums.append(c.Num);
        }
        return nums;
    }

    bool ComputerExists(qint32 Num) override
    {
        return Find(Num) != nullptr;
    }

    QString ComputerIP(qint32 Num) override
    {
        const Computer *c = Find(Num);
        return c ? c->IP : QString();
    }

    QString ComputerName(qint32 Num) override
    {
        const Computer *c = Find(Num);
        if (!c) {
            return QString();
        }
        // Computer 4 named "Bar" reads "4: Bar"; without a name it reads just "4".
        return c->Name.isEmpty() ? QString::number(Num) : QString::number(Num) + QStringLiteral(": ") + c->Name;
    }

    std::optional<Seance> SeanceAt(qint32 Num, const QDateTime &Moment, QString &ErrString) override
    {
        ++SeanceReads;
        if (!ReadError.isEmpty()) {
            ErrString = ReadError;
            return std::nullopt;
        }
        // Seances are scanned in ascending code order, so with overlapping seances on one computer
        // the lowest code wins. Both ends are inclusive: a seance from 10:00 to 11:00 is found at
        // 11:00 exactly.
        for (const Seance &s : std::as_const(Seances)) {
            if (SeanceComputer.value(s.Code) == Num && s.BeginDate <= Moment && Moment <= s.EndDate) {
                return s;
            }
        }
        return std::nullopt;
    }

    std::optional<Seance> SeanceFrom(qint32 Num, const QDateTime &Moment, QString &ErrString) override
    {
        ++SeanceReads;
        if (!ReadError.isEmpty()) {
            ErrString = ReadError;
            return std::nullopt;
        }
        // The begin is not checked, so a seance still to come matches as well as a running one.
        // The lowest code whose end is not before Moment wins, which is not always the earliest
        // seance.
        for (const Seance &s : std::as_const(Seances)) {
            if (SeanceComputer.value(s.Code) == Num && Moment <= s.EndDate) {
                return s;
            }
        }
        return std::nullopt;
    }

    std::optional<Seance> FindSeance(qint32 Code, QString &ErrString) override
    {
        if (!ReadError.isEmpty()) {
            ErrString = ReadError;
            return std::nullopt;
        }
        // An unknown code is not an error: the result is empty and ErrString is left untouched.
        const auto it = Seances.constFind(Code);
        return it == Seances.cend() ? std::nullopt : std::optional<Seance>(*it);
    }

    std::optional<bool> DesktopAllowsInternet(qint32 Desktop) override
    {
        // Empty for an unknown desktop, so "no such desktop" stays apart from "internet off".
        const auto it = DesktopInternet.constFind(Desktop);
        return it == DesktopInternet.cend() ? std::nullopt : std::optional<bool>(*it);
    }

    bool SaveSeanceTraffic(qint32 Code, Currency Downloaded, Currency Uploaded, QString &ErrString) override
    {
        ++Saves;
        if (!SaveError.isEmpty() || !ReadError.isEmpty()) {
            ErrString = SaveError.isEmpty() ? ReadError : SaveError;
            return false;
        }
        // Traffic for an unknown seance is taken as saved, with nothing changed.
        if (!Seances.contains(Code)) {
            return true;
        }
        Seances[Code].Downloaded = Downloaded;
        Seances[Code].Uploaded = Uploaded;
        return true;
    }

    NightInfo NightState(qint32 Num, const QDateTime &) override
    {
        ++NightReads;
        // The moment is ignored: each computer has one fixed night state.
        return Nights.value(Num);
    }

    bool IsNightTime(const QDateTime &) override
    {
        // The moment is ignored: night or day is whatever the test set.
        return NightTime;
    }

    QString ConfigValue(const QString &Name) override
    {
        return Config.value(Name);
    }

    bool DatabaseAway() override
    {
        return Away;
    }

    std::optional<QString> ShortcutCaption(qint32 Code) override
    {
        const auto it = Shortcuts.constFind(Code);
        return it == Shortcuts.cend() ? std::nullopt : std::optional<QString>(*it);
    }

private:
    // The returned pointer points into Computers and no longer holds once the list is changed.
    const Computer *Find(qint32 Num) const
    {
        for (const Computer &c : Computers) {
            if (c.Num == Num) {
                return &c;
            }
        }
        return nullptr;
    }
};

// Records what the tiles ask of the world outside.
class RecordingFeedback : public TileFeedback
{
public:
    int Beeps = 0;
    int Forwards = 0;
    QStringList Logged;
    QStringList Informed;
    QStringList Shown;

    void Beep(int Times) override
    {
        // The times add up, so Beep(2) and then Beep(1) leave 3.
        Beeps += Times;
    }

    void BringMainWindowForward() override
    {
        ++Forwards;
    }

    void LogError(const QString &Text) override
    {
        Logged.append(Text);
    }

    void LogInformation(const QString &Text) override
    {
        Informed.append(Text);
    }

    void ShowError(const QString &Text) override
    {
        Shown.append(Text);
    }
};
