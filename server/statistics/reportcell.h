#pragma once

#include "currency.h"

#include <QDateTime>
#include <QString>

// One cell of a report row. A date and time or a sum, which a year's rows hold by the million, is
// kept as a number until it is shown, so that a load neither writes its text nor reads it back;
// any other value is its text. The number is the form the list keeps: a date-time as the 14 digits
// of "dd/MM/yyyy hh:mm:ss" in their order (their numeric order is the text order), a sum as its
// hundredths.
class ReportCell final
{
public:
    using Packed = quint64;

    ReportCell() = default;
    // A text cell (a text in a packed form is kept as that number by the list).
    ReportCell(QString Text);
    // "05/12/2026 14:03:27".
    static ReportCell DateTime(const QDateTime &Value);
    // The same of a valid date of the years 0 to 9999 told as its parts.
    static ReportCell DateTime(int Year, int Month, int Day, int Hours, int Minutes, int Seconds);
    // The sum as FormatSum writes it: "-1 234,50".
    static ReportCell Sum(Currency Amount);
    // Whole roubles: "1 234,00".
    static ReportCell Roubles(qint64 Sum);

    // The text the cell shows.
    QString Text() const;
    bool IsPacked() const;
    // The number of a packed cell.
    Packed Value() const;
    // The text of a text cell.
    const QString &TextValue() const &;
    QString TextValue() &&;

    // The number of a text in a packed form; false for any other text, whose text is kept.
    static bool Pack(const QString &Text, Packed &Value);
    static bool IsPackedValue(Packed Value);
    static bool IsDate(Packed Value);
    // The text of a packed number.
    static QString Unpack(Packed Value);

private:
    explicit ReportCell(Packed Value);

    // 0 for a text cell: every packed number has a flag set.
    Packed m_packed = 0;
    QString m_text;
};
