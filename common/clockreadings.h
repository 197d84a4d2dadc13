#pragma once

#include "quillmarsh_common_export.h"

#include <QString>

#include <optional>

// One reading of the clocks, kept while the program runs so that its next start can tell how the
// wall clock moved while it was stopped: the real-time clock counts from the machine's boot and goes
// on meanwhile, the boot's identity says whether it is still the same count.
struct QUILLMARSH_COMMON_EXPORT ClockReadings final
{
    // The wall clock in the zone-free form (local time read as UTC), less any move not yet carried
    // into the seances: the moment the seances' dates are written against.
    qint64 WallMs = 0;
    // The same moment as milliseconds since the epoch, which a change of the zone's offset leaves.
    qint64 UtcMs = 0;
    // Real time since the machine's boot, suspend included (CLOCK_BOOTTIME).
    qint64 BootMs = 0;
    // The boot's identity; empty when the system does not say.
    QString BootId;
    // The last carry of a move into the seances that these readings follow: its identity, kept in
    // the database with the readings written in the carry's own transaction. 0 when none is known.
    qint64 CarryId = 0;

    bool operator==(const ClockReadings &) const = default;

    QString ToText() const;
    // Nothing for a text that is not one ToText wrote.
    static std::optional<ClockReadings> FromText(const QString &Text);
};

// The identity of the machine's current boot, empty when it cannot be read.
QUILLMARSH_COMMON_EXPORT QString CurrentBootId();

// Milliseconds the wall clock moved (positive forward) between Stored, the last readings of the
// previous run (none when they were lost), and Start, the readings at this start.
// - The same boot: exactly what the wall clock moved against real time, daylight saving included.
// - Another boot: what passed is unknown. Only a change of the zone's offset is told, and a move back
//   that the clock itself proves: the moment now may not lie before the last stored one, nor before
//   LatestBeginMs (the latest begin of a seance, zone-free form), the evidence when no readings were
//   kept. A step forward cannot be told from time that passed: none.
QUILLMARSH_COMMON_EXPORT qint64 MoveWhileStoppedMs(const std::optional<ClockReadings> &Stored,
                                                   const ClockReadings &Start,
                                                   const std::optional<qint64> &LatestBeginMs);

// The readings a start compares with: those of File when they were taken after the last carry the
// database holds (Carried), else Carried's own. A store that failed after a carry, a stop before it,
// or a rename that a power cut undid leaves File older than the seances it would be compared for.
QUILLMARSH_COMMON_EXPORT std::optional<ClockReadings> LatestReadings(const std::optional<ClockReadings> &File,
                                                                     const std::optional<ClockReadings> &Carried);

// Replaces FileName with the readings whole or not at all (a new file renamed over the old one), so
// that a stop at any moment leaves the last complete readings. On failure ErrString says why.
QUILLMARSH_COMMON_EXPORT bool
StoreClockReadings(const QString &FileName, const ClockReadings &Readings, QString &ErrString);
// The readings kept in FileName; nothing, with ErrString saying why unless the file is missing.
QUILLMARSH_COMMON_EXPORT std::optional<ClockReadings> LoadClockReadings(const QString &FileName, QString &ErrString);
