#include "connection.h"
#include "currency.h"
#include "datevalue.h"
#include "entitylib.h"
#include "leadingnumber.h"
#include "texthelpers.h"

#include <QRegularExpression>

#include <cmath>

namespace Rollstrake
{
namespace
{
bool IsNumberType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return value.metaType() == QMetaType::fromType<Currency>();
    }
}

bool IsDateType(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate;
}

// A text that is a plain decimal number as a whole (blanks around it allowed).
bool ReadsAsNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

// Null counts as a number (zero); texts only when they read as a number as a whole.
bool CountsAsNumeric(const QVariant &value)
{
    if (value.isNull() || IsNumberType(value)) {
        return true;
    }
    return !IsDateType(value) && ReadsAsNumber(value.toString());
}

double NumberOf(const QVariant &value)
{
    if (value.isNull()) {
        return 0;
    }
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        return value.value<Currency>().ToDouble();
    }
    if (IsNumberType(value)) {
        return value.toDouble();
    }
    return LeadingNumber(value.toString());
}

Currency CurrencyOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        return value.value<Currency>();
    }
    Currency result;
    if (!IsNumberType(value) && !value.isNull() && Currency::FromText(value.toString(), result)) {
        return result;
    }
    return Currency::FromDouble(NumberOf(value));
}

// The integer a driver hands over for an integer column (or a NUMERIC one holding a whole number).
bool WholeNumber(const QVariant &value, qint64 &whole)
{
    const int type = value.typeId();
    if ((type != QMetaType::LongLong && type != QMetaType::Int) || value.isNull()) {
        return false;
    }
    whole = type == QMetaType::LongLong ? *static_cast<const qlonglong *>(value.constData())
                                        : *static_cast<const int *>(value.constData());
    return true;
}

// Units below this in size are what a double read of the same decimal, scaled and rounded by
// Currency::FromDouble, also gives: its two roundings stay far below half a unit.
constexpr qint64 ExactUnitsLimit = qint64(1) << 50;

// A decimal text as the databases hand exact numbers ("-12.5", "1048576.0", "60.0000") in units,
// without the number parser; false for any other form (a sign '+', blanks, an exponent, leading
// zeros, more than four decimals that are not zeros) or a size beyond ExactUnitsLimit.
bool PlainDecimalUnits(QStringView text, qint64 &units)
{
    constexpr int Decimal = 10;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? digits : digits.left(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    if (whole.isEmpty() || (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        || (point >= 0 && fraction.isEmpty())) {
        return false;
    }
    qint64 value = 0;
    for (const QChar digit : whole) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9') || value >= ExactUnitsLimit) {
            return false;
        }
        value = value * Decimal + (digit.unicode() - '0');
    }
    for (qsizetype at = 0; at < Currency::Decimals; ++at) {
        const QChar digit = at < fraction.size() ? fraction.at(at) : QLatin1Char('0');
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9') || value >= ExactUnitsLimit) {
            return false;
        }
        value = value * Decimal + (digit.unicode() - '0');
    }
    for (qsizetype at = Currency::Decimals; at < fraction.size(); ++at) {
        if (fraction.at(at) != QLatin1Char('0')) {
            return false;
        }
    }
    if (value >= ExactUnitsLimit) {
        return false;
    }
    units = negative ? -value : value;
    return true;
}

// The amount of a value in the forms drivers hand most, exactly as CurrencyOf gives it; false for
// any other value.
bool QuickCurrency(const QVariant &value, Currency &amount)
{
    qint64 units = 0;
    if (WholeNumber(value, units)) {
        if (units <= -ExactUnitsLimit / Currency::Scale || units >= ExactUnitsLimit / Currency::Scale) {
            return false;
        }
        amount = Currency::FromUnits(units * Currency::Scale);
        return true;
    }
    if (value.typeId() != QMetaType::QString || value.isNull()
        || !PlainDecimalUnits(*static_cast<const QString *>(value.constData()), units)) {
        return false;
    }
    amount = Currency::FromUnits(units);
    return true;
}

// Where the parts of the stored form "yyyy-MM-dd hh:mm:ss" stand.
constexpr qsizetype YearAt = 0;
constexpr qsizetype YearDigits = 4;
constexpr qsizetype MonthAt = 5;
constexpr qsizetype DayAt = 8;
constexpr qsizetype HourAt = 11;
constexpr qsizetype MinuteAt = 14;
constexpr qsizetype SecondAt = 17;
constexpr qsizetype PartDigits = 2;
// Whole numbers below this are shown without an exponent; any other number with this many
// significant digits.
constexpr double PlainWholeLimit = 1e15;
constexpr int SignificantDigits = 15;

// "yyyy-MM-dd hh:mm:ss" exactly, or "yyyy-MM-dd" (a DATE column), with ASCII digits.
bool IsStoredDateTimeText(QStringView text)
{
    static constexpr char Shape[] = "0000-00-00 00:00:00";
    if (text.size() != qsizetype(sizeof(Shape)) - 1 && text.size() != HourAt - 1) {
        return false;
    }
    const char16_t *characters = text.utf16();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t character = characters[at];
        if (Shape[at] == '0' ? character < u'0' || character > u'9' : character != char16_t(Shape[at])) {
            return false;
        }
    }
    return true;
}

// The number that Count ASCII digits at At make; the stored form was checked to hold digits there.
// Read without the locale's number parser: every date of a year's rows passes here.
int DigitsAt(QStringView Text, qsizetype At, qsizetype Count)
{
    constexpr int Decimal = 10;
    int number = 0;
    for (qsizetype i = At; i < At + Count; ++i) {
        number = number * Decimal + (Text.at(i).unicode() - '0');
    }
    return number;
}

// The moment a text in the stored form names; null for any other text or an invalid moment.
QDateTime StoredDateTime(QStringView text)
{
    if (!IsStoredDateTimeText(text)) {
        return {};
    }
    const bool withTime = text.size() > HourAt;
    return DateValue::Make(DigitsAt(text, YearAt, YearDigits),
                           DigitsAt(text, MonthAt, PartDigits),
                           DigitsAt(text, DayAt, PartDigits),
                           withTime ? DigitsAt(text, HourAt, PartDigits) : 0,
                           withTime ? DigitsAt(text, MinuteAt, PartDigits) : 0,
                           withTime ? DigitsAt(text, SecondAt, PartDigits) : 0);
}

QDateTime ParseDateText(const QString &text)
{
    // The library's own dd/mm/yyyy form, the dotted Russian form and the ISO form of SQLite columns.
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[./](\\d{1,2})[./](\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression yearFirst(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\.\\d*)?)?(?:Z)?$"));
    const QString trimmed = text.trimmed();
    // The fixed-width form the embedded database stores, read without a pattern.
    const QDateTime quick = StoredDateTime(trimmed);
    if (quick.isValid()) {
        return quick;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    QRegularExpressionMatch match = dayFirst.match(trimmed);
    if (match.hasMatch()) {
        day = match.captured(1).toInt();
        month = match.captured(2).toInt();
        year = match.captured(3).toInt();
    } else {
        match = yearFirst.match(trimmed);
        if (!match.hasMatch()) {
            return {};
        }
        year = match.captured(1).toInt();
        month = match.captured(2).toInt();
        day = match.captured(3).toInt();
    }
    return DateValue::Make(year,
                           month,
                           day,
                           match.captured(4).toInt(),
                           match.captured(5).toInt(),
                           match.captured(6).toInt());
}

QDateTime DateOf(const QVariant &value)
{
    QDateTime result;
    if (value.isNull()) {
        return DateValue::Zero();
    }
    // A text in the stored form, as the embedded database hands every date, is read in place.
    if (value.typeId() == QMetaType::QString) {
        result = StoredDateTime(*static_cast<const QString *>(value.constData()));
        if (result.isValid()) {
            return result;
        }
    }
    if (value.metaType().id() == QMetaType::QDateTime) {
        result = DateValue::Normalized(value.toDateTime());
    } else if (value.metaType().id() == QMetaType::QDate) {
        result = DateValue::Make(value.toDate().year(), value.toDate().month(), value.toDate().day());
    } else if (!IsNumberType(value)) {
        result = ParseDateText(value.toString());
    }
    if (!result.isValid()) {
        return DateValue::Zero();
    }
    // Values are kept to the second (set only where needed: each setting works out the zone again).
    const QTime time = result.time();
    if (time.msec() != 0) {
        result.setTime(QTime(time.hour(), time.minute(), time.second()));
    }
    return result;
}

QString NumberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < PlainWholeLimit) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', SignificantDigits);
}

} // namespace

QVariant FieldType::ConvertValue(const QVariant &Value) const
{
    bool unreadable = false;
    return ConvertValue(Value, unreadable);
}

QVariant FieldType::ConvertValue(const QVariant &Value, bool &Unreadable) const
{
    Unreadable = false;
    switch (Code()) {
    case ftINT:
        return ToNumber(Value, Unreadable);
    case ftVARCHAR:
        // A text read is handed on as it is rather than converted into a new value.
        if (Value.typeId() == QMetaType::QString && !Value.isNull()) {
            return Value;
        }
        return Value.isNull() ? QString() : Value.toString();
    case ftDOUBLE:
        return QVariant::fromValue(ToMoney(Value, Unreadable));
    case ftDATETIME:
    case ftDATE:
        return ToDate(Value);
    default:
        return Value;
    }
}

double FieldType::ToNumber(const QVariant &Value, bool &Unreadable)
{
    Unreadable = false;
    // The whole number a driver hands over for an integer column, taken without the general rules.
    qint64 whole = 0;
    if (WholeNumber(Value, whole)) {
        return static_cast<double>(whole);
    }
    Unreadable = !CountsAsNumeric(Value);
    return Unreadable ? 0.0 : NumberOf(Value);
}

Currency FieldType::ToMoney(const QVariant &Value, bool &Unreadable)
{
    Unreadable = false;
    Currency quick;
    if (QuickCurrency(Value, quick)) {
        return quick;
    }
    Unreadable = !CountsAsNumeric(Value);
    return Unreadable ? Currency() : CurrencyOf(Value);
}

QDateTime FieldType::ToDate(const QVariant &Value) const
{
    return Code() == ftDATE ? GetDayBound(DateOf(Value), false) : DateOf(Value);
}

bool FieldType::ToStoredDateParts(const QVariant &Value, DateParts &Parts) const
{
    if ((Code() != ftDATE && Code() != ftDATETIME) || Value.typeId() != QMetaType::QString) {
        return false;
    }
    const QStringView text(*static_cast<const QString *>(Value.constData()));
    if (!IsStoredDateTimeText(text)) {
        return false;
    }
    const bool withTime = text.size() > HourAt;
    Parts = {DigitsAt(text, YearAt, YearDigits),
             DigitsAt(text, MonthAt, PartDigits),
             DigitsAt(text, DayAt, PartDigits),
             withTime ? DigitsAt(text, HourAt, PartDigits) : 0,
             withTime ? DigitsAt(text, MinuteAt, PartDigits) : 0,
             withTime ? DigitsAt(text, SecondAt, PartDigits) : 0};
    // The parts of a moment that does not exist are no date of ToDate's, which reads them otherwise.
    if (!QDate::isValid(Parts.Year, Parts.Month, Parts.Day)
        || !QTime::isValid(Parts.Hours, Parts.Minutes, Parts.Seconds)) {
        return false;
    }
    if (Code() == ftDATE) {
        Parts.Hours = Parts.Minutes = Parts.Seconds = 0;
    }
    return true;
}

QVariant FieldType::GetEmptyValue() const
{
    return ConvertValue(QVariant());
}

bool FieldType::IsEmptyValue(const QVariant &Value) const
{
    const QVariant converted = ConvertValue(Value);
    switch (Code()) {
    case ftINT:
        return converted.toDouble() == 0;
    case ftVARCHAR:
        return converted.toString().isEmpty();
    case ftDOUBLE:
        return converted.value<Currency>() == Currency();
    default:
        return DateValue::IsZero(converted.toDateTime());
    }
}

QString FieldType::GetStringValue(const QVariant &Value) const
{
    const QVariant converted = ConvertValue(Value);
    switch (Code()) {
    case ftINT:
        return NumberText(converted.toDouble());
    case ftDOUBLE:
        return converted.value<Currency>().ToString();
    case ftDATETIME:
        return DateToString(converted.toDateTime(), true, QStringLiteral("/"));
    case ftDATE:
        return DateToString(converted.toDateTime(), false, QStringLiteral("/"));
    default:
        return converted.toString();
    }
}

QString FieldType::GetSQLValue(const QVariant &Value, bool IsLike) const
{
    return GetSQLValue(Value, IsLike, Connection::CurrentDialect());
}

QString FieldType::GetSQLValue(const QVariant &Value, bool IsLike, SqlDialect dialect) const
{
    switch (Code()) {
    case ftVARCHAR: {
        const QString quoted = QuoteSQLString(TrimBlanks(ConvertValue(Value).toString()));
        return IsLike ? quoted : QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    case ftDATETIME:
        return Dialect::DateLiteral(dialect, ConvertValue(Value).toDateTime(), true);
    case ftDATE:
        return Dialect::DateLiteral(dialect, ConvertValue(Value).toDateTime(), false);
    default:
        return GetStringValue(Value);
    }
}

QString FieldType::GetDBTypeName() const
{
    return GetDBTypeName(Connection::CurrentDialect());
}

QString FieldType::GetDBTypeName(SqlDialect dialect) const
{
    return Dialect::DBTypeName(dialect, Code());
}

const FieldTypes &FieldTypes::Instance()
{
    static const FieldTypes instance = [] {
        FieldTypes types;
        types.Add(ftINT, QStringLiteral("INT"));
        types.Add(ftVARCHAR, QStringLiteral("VARCHAR"));
        types.Add(ftDOUBLE, QStringLiteral("DOUBLE"));
        types.Add(ftDATETIME, QStringLiteral("DATETIME"));
        types.Add(ftDATE, QStringLiteral("DATE"));
        return types;
    }();
    return instance;
}
} // namespace Rollstrake
