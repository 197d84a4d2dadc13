#pragma once

#include "currency.h"

// A running seance's traffic as counted so far: written with the Traffic records of the same turn.
struct SeanceCount final
{
    qint32 Seance = 0;
    Currency Downloaded;
    Currency Uploaded;

    bool operator==(const SeanceCount &) const = default;
};
