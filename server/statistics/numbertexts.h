#pragma once

#include <QHash>
#include <QString>

// The texts of whole numbers (a computer's number, an amount, a duration), each made once and then
// shared: the list keeps a text shared with its maker without hashing it again, where a text made
// anew for every row would be hashed for every row.
class NumberTexts final
{
public:
    using Maker = QString (*)(qint32 Number);

    explicit NumberTexts(Maker Make);

    const QString &Text(qint32 Number);

private:
    Maker m_make;
    QHash<qint32, QString> m_texts;
};
