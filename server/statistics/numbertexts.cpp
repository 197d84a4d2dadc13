/*
 * Keeps each number's text once it is made, so the maker runs only for numbers not seen before.
 */
#include "statistics/numbertexts.h"

NumberTexts::NumberTexts(Maker Make)
    : m_make(Make)
{
}

const QString &NumberTexts::Text(qint32 Number)
{
    auto found = m_texts.constFind(Number);
    if (found == m_texts.constEnd()) {
        found = m_texts.insert(Number, m_make(Number));
    }
    return *found;
}
