#pragma once

#include "clockreadings.h"

#include <QString>

#include <optional>

// The clock's readings after the last carry of a move into the seances, kept in the database beside
// the seances that carry moved ("Config", "ClockReadings") and written in the carry's own
// transaction: a carry and the readings that say it was made are one state, whatever fails after it.

// The readings of the last carry; none with ErrString empty when the database holds none (no carry
// since the program kept them there), none with ErrString when they cannot be read.
std::optional<ClockReadings> LoadCarriedReadings(QString &ErrString);
// Writes the readings of a carry inside the carry's open transaction; false with the failure.
bool StoreCarriedReadings(const ClockReadings &Readings, QString &ErrString);
// A new identity for a carry.
qint64 NewCarryId();
