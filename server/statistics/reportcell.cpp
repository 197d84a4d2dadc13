/*
 * Converts report cell values between text and a 64-bit number: a date-time as its 14 digits under
 * the top bit, a sum as its hundredths under the next bit with a sign bit below, and any other
 * value kept as text. The factories build the number from a date or a Currency. Pack reads it from
 * text, taking only the exact forms that Unpack writes back, so a packed text unpacks to the same
 * characters.
 */
#include "statistics/reportcell.h"

#include "textdates.h"

#include <utility>

namespace
{
using Packed = ReportCell::Packed;

// A date-time cell, "dd/MM/yyyy hh:mm:ss", kept as its 14 digits in their order.
constexpr Packed DateFlag = Packed(1) << 63;
// Nineteen characters: 14 digits and five separators at positions 2, 5, 10, 13 and 16.
constexpr int DateLength = 19;
constexpr int DateDigits = 14;
constexpr int Decimal = 10;
constexpr int MaxYear = 9999;

// A sum cell as FormatSum writes it ("-1 234,50", groups parted by a no-break space), kept as its
// hundredths. Only the form FormatSum gives is packed, so that unpacking gives the text back exactly.
constexpr Packed SumFlag = Packed(1) << 62;
constexpr Packed SumNegative = Packed(1) << 61;
// Sums of this many hundredths or more stay text.
constexpr Packed SumLimit = Packed(1) << 53;
constexpr qsizetype GroupDigits = 3;
constexpr qsizetype CentsDigits = 2;
constexpr qint64 CentsPerWhole = 100;
constexpr qint64 UnitsPerCent = Currency::Scale / CentsPerWhole;

bool IsDateSeparatorAt(int Position, QChar Character)
{
    switch (Position) {
    case 2:
    case 5:
        return Character == QLatin1Char('/');
    case 10:
        return Character == QLatin1Char(' ');
    case 13:
    case 16:
        return Character == QLatin1Char(':');
    default:
        return false;
    }
}

bool PackDate(const QString &Text, Packed &Value)
{
    if (Text.size() != DateLength) {
        return false;
    }
    // Only the layout and the digits are checked, not whether the date exists; digits accumulate
    // in text order, so "05/12/2026 14:03:27" packs to 5122026140327 under DateFlag.
    Packed digits = 0;
    for (int i = 0; i < DateLength; ++i) {
        const QChar character = Text.at(i);
        if (IsDateSeparatorAt(i, character)) {
            continue;
        }
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
            return false;
        }
        digits = digits * Decimal + Packed(character.unicode() - '0');
    }
    Value = DateFlag | digits;
    return true;
}

QString UnpackDate(Packed Value)
{
    QString text(DateLength, QLatin1Char('0'));
    // Positions are filled from the right with the lowest remaining digit, so a day below 10,
    // whose leading zero the number drops, comes back as '0' once the digits run out.
    Packed digits = Value & ~DateFlag;
    int left = DateDigits;
    for (int i = DateLength - 1; i >= 0; --i) {
        if (i == 2 || i == 5) {
            text[i] = QLatin1Char('/');
        } else if (i == 10) {
            text[i] = QLatin1Char(' ');
        } else if (i == 13 || i == 16) {
            text[i] = QLatin1Char(':');
        } else if (left-- > 0) {
            text[i] = QLatin1Char(char('0' + digits % Decimal));
            digits /= Decimal;
        }
    }
    return text;
}

bool IsAsciiDigit(QChar Character)
{
    return Character >= QLatin1Char('0') && Character <= QLatin1Char('9');
}

// The whole part's digits, each group of three after the first parted by a no-break space, no
// leading zero but for a lone "0".
bool ReadWholeDigits(QStringView Whole, Packed &Value)
{
    const qsizetype size = Whole.size();
    // A length that is a multiple of four would put a separator first ("1234" must be "1 234"); a
    // leading zero is refused so each value has one text.
    if (size % (GroupDigits + 1) == 0 || (Whole.at(0) == QLatin1Char('0') && size > 1)) {
        return false;
    }
    // The first group has size % 4 digits: in "12 345" (size 6) it has 2, and separators fall at
    // positions 2, 6 and so on.
    const qsizetype first = size % (GroupDigits + 1);
    for (qsizetype i = 0; i < size; ++i) {
        const bool separator = i >= first && (i - first) % (GroupDigits + 1) == 0 && i > 0;
        if (separator ? Whole.at(i) != QChar(0x00A0) : !IsAsciiDigit(Whole.at(i))) {
            return false;
        }
        if (!separator) {
            Value = Value * Decimal + Packed(Whole.at(i).unicode() - '0');
            if (Value >= SumLimit) {
                return false;
            }
        }
    }
    return true;
}

bool PackSum(const QString &Text, Packed &Value)
{
    const bool negative = Text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(Text).mid(negative ? 1 : 0);
    // The comma must stand three from the end, with two digits after it and at least one before.
    const qsizetype comma = digits.size() - CentsDigits - 1;
    if (comma < 1 || digits.at(comma) != QLatin1Char(',') || !IsAsciiDigit(digits.at(comma + 1))
        || !IsAsciiDigit(digits.at(comma + 2))) {
        return false;
    }
    Packed cents = 0;
    if (!ReadWholeDigits(digits.left(comma), cents)) {
        return false;
    }
    cents = cents * CentsPerWhole + Packed(digits.at(comma + 1).unicode() - '0') * Decimal
            + Packed(digits.at(comma + 2).unicode() - '0');
    // A minus on zero is refused because Sum drops the minus there, so such a text stays a text
    // cell.
    if (cents >= SumLimit || (negative && cents == 0)) {
        return false;
    }
    Value = SumFlag | (negative ? SumNegative : 0) | cents;
    return true;
}

QString UnpackSum(Packed Value)
{
    // The low 61 bits hold the hundredths.
    const auto cents = qint64(Value & (SumNegative - 1));
    const qint64 units = cents * UnitsPerCent;
    return FormatSum(Currency::FromUnits((Value & SumNegative) != 0 ? -units : units));
}
} // namespace

ReportCell::ReportCell(QString Text)
    : m_text(std::move(Text))
{
}

ReportCell::ReportCell(Packed Value)
    : m_packed(Value)
{
}

ReportCell ReportCell::DateTime(const QDateTime &Value)
{
    int year = 0;
    int month = 0;
    int day = 0;
    Value.date().getDate(&year, &month, &day);
    // Outside what the 14 digits can hold, the cell keeps DateToString's text.
    if (!Value.isValid() || year < 0 || year > MaxYear) {
        return ReportCell(DateToString(Value, true, QStringLiteral("/")));
    }
    const QTime time = Value.time();
    return DateTime(year, month, day, time.hour(), time.minute(), time.second());
}

ReportCell ReportCell::DateTime(int Year, int Month, int Day, int Hours, int Minutes, int Seconds)
{
    Q_ASSERT(Year >= 0 && Year <= MaxYear);
    Packed digits = 0;
    // Two-digit fields shift by 100 and the year by 10000, giving the number PackDate reads: 5,
    // 512, 5122026, then 5122026140327 for 05/12/2026 14:03:27.
    for (const auto &[number, width] : {std::pair{Day, 100},
                                        std::pair{Month, 100},
                                        std::pair{Year, 10000},
                                        std::pair{Hours, 100},
                                        std::pair{Minutes, 100},
                                        std::pair{Seconds, 100}}) {
        digits = digits * Packed(width) + Packed(number);
    }
    return ReportCell(DateFlag | digits);
}

ReportCell ReportCell::Sum(Currency Amount)
{
    // Hundredths, a half away from zero, as FormatSum rounds them; the minus goes with a sum that
    // shows a hundredth at least.
    const qint64 units = Amount.Units();
    // Negated as unsigned so the most negative amount does not overflow.
    const quint64 absolute = units < 0 ? 0 - quint64(units) : quint64(units);
    // Adding half a hundredth before dividing rounds halves away from zero.
    const quint64 cents = (absolute + UnitsPerCent / 2) / UnitsPerCent;
    if (cents >= SumLimit) {
        return ReportCell(FormatSum(Amount));
    }
    // The minus is set only on a nonzero result, matching PackSum's refusal of a negative zero.
    return ReportCell(SumFlag | (units < 0 && cents != 0 ? SumNegative : 0) | cents);
}

ReportCell ReportCell::Roubles(qint64 Sum)
{
    // Whole roubles become units by multiplying by Currency::Scale.
    return ReportCell::Sum(Currency::FromUnits(Sum * Currency::Scale));
}

QString ReportCell::Text() const
{
    return IsPacked() ? Unpack(m_packed) : m_text;
}

bool ReportCell::IsPacked() const
{
    return m_packed != 0;
}

ReportCell::Packed ReportCell::Value() const
{
    return m_packed;
}

const QString &ReportCell::TextValue() const &
{
    return m_text;
}

QString ReportCell::TextValue() &&
{
    return std::move(m_text);
}

bool ReportCell::Pack(const QString &Text, Packed &Value)
{
    // Value is written only when one of the forms matches.
    return PackDate(Text, Value) || PackSum(Text, Value);
}

bool ReportCell::IsPackedValue(Packed Value)
{
    // ReportBatch's text indices carry neither flag, so they fail this test.
    return IsDate(Value) || (Value & SumFlag) != 0;
}

bool ReportCell::IsDate(Packed Value)
{
    return (Value & DateFlag) != 0;
}

QString ReportCell::Unpack(Packed Value)
{
    return IsDate(Value) ? UnpackDate(Value) : UnpackSum(Value);
}
