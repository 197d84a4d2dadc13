#pragma once

#include "statistics/growingarray.h"

#include <QHash>

// The rows a load listed with a sum that later records add to (a seance's payments), by the listed
// record's code. Codes that come in increasing order, as a year's seances nearly all do, are kept
// in one sorted array that grows at its end: a hash of every listed row would cost a cache miss
// each. A code that comes out of order is kept in a hash.
class ListedSums final
{
public:
    struct Listed
    {
        qint32 Code = 0;
        qint32 Row = 0;
        qint64 Sum = 0;
    };

    void Add(qint32 Code, qint32 Row, qint64 Sum);
    // The listed row of Code; null when none was listed.
    Listed *Find(qint32 Code);

private:
    GrowingArray<Listed> m_ordered;
    QHash<qint32, Listed> m_others;
};
