/*
 * Add appends codes that rise to the array's end and puts the rest in the hash; Find tries the
 * array by binary search, then the hash.
 */
#include "statistics/listedsums.h"

#include <algorithm>

void ListedSums::Add(qint32 Code, qint32 Row, qint64 Sum)
{
    // Example: codes 5, 7, 6 put 6 in the hash; a repeated 7 also goes there, and Find keeps
    // returning the array's 7.
    if (m_ordered.empty() || m_ordered[m_ordered.size() - 1].Code < Code) {
        m_ordered.push_back({Code, Row, Sum});
    } else {
        m_others.insert(Code, {Code, Row, Sum});
    }
}

ListedSums::Listed *ListedSums::Find(qint32 Code)
{
    Listed *const found =
        std::lower_bound(m_ordered.begin(), m_ordered.end(), Code, [](const Listed &Entry, qint32 Wanted) {
            return Entry.Code < Wanted;
        });
    if (found != m_ordered.end() && found->Code == Code) {
        return found;
    }
    const auto other = m_others.find(Code);
    return other != m_others.end() ? &other.value() : nullptr;
}
