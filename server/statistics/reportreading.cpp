/*
 * Reads report records from the database through Rollstrake tables. ReportTable opens a table by
 * name, finds fields' positions and fills filters with field conditions and date windows. ForEach
 * then hands each matching record to a taker through ReadRows. The free functions read a field at
 * a position as a number, text, date or money, and derive megabytes and kopecks. ReferenceTexts
 * caches the text each referenced record resolves to.
 */
#include "statistics/reportreading.h"

#include "core/dbvalues.h"

#include <cmath>
#include <limits>

bool ReportTable::Open(const QString &Name, QString &ErrString)
{
    m_table = DBTable(Name, ErrString);
    // Answers false when DBTable gives no table; DBTable fills ErrString.
    return m_table != nullptr;
}

qint32 ReportTable::Position(const QString &Field) const
{
    // Positions count from 1, and names compare without regard to case; 0 means no such field.
    qint32 position = 0;
    for (const auto &field : *m_table->Fields()) {
        ++position;
        if (field->mName().compare(Field, Qt::CaseInsensitive) == 0) {
            return position;
        }
    }
    return 0;
}

std::shared_ptr<Rollstrake::DBFilterFields> ReportTable::NewFilter() const
{
    return m_table->GetNewFilter();
}

void ReportTable::SetSlot(Rollstrake::DBFilterFields &Filter,
                          const QString &Field,
                          Rollstrake::enCondition Condition,
                          const QVariant &Value)
{
    const auto slot = Filter.Item(Field);
    slot->SetCondition(Condition);
    slot->SetValue(Value);
}

void ReportTable::SetWindow(Rollstrake::DBFilterFields &Filter,
                            const QString &Field,
                            const QDateTime &From,
                            const QDateTime &Until)
{
    const auto slot = Filter.Item(Field);
    slot->SetCondition(Rollstrake::cFromUntil);
    slot->SetValue(From);
    slot->SetValue2(Until);
}

void ReportTable::SetEvenEmpty(Rollstrake::DBFilterFields &Filter,
                               const QString &Field,
                               Rollstrake::enCondition Condition,
                               const QVariant &Value)
{
    SetSlot(Filter, Field, Condition, Value);
    Filter.Item(Field)->SetIncludeEmpty(true);
}

bool ReportTable::ForEach(const std::shared_ptr<Rollstrake::DBFilterFields> &Filter,
                          const RowTaker &Take,
                          QString &ErrString) const
{
    Rollstrake::RecordReader reader(m_table, Filter);
    return ReadRows(reader, Take, ErrString);
}

bool ReadRows(Rollstrake::RecordReader &Reader, const ReportTable::RowTaker &Take, QString &ErrString)
{
    if (!Reader.Open(ErrString)) {
        return false;
    }
    QString failure;
    // Next keeps its own failure text: when the loop ends, an empty text means the records ran
    // out, anything else is a read error.
    while (Reader.Next(failure)) {
        // A taker answering false stops the read, its reason left in ErrString.
        if (!Take(Reader, ErrString)) {
            return false;
        }
    }
    if (!failure.isEmpty()) {
        ErrString = failure;
        return false;
    }
    return true;
}

qint32 IntAt(const Rollstrake::RecordReader &Row, qint32 Position)
{
    const double value = Row.NumberAt(Position);
    // A whole number within range, as nearly every value is, needs no rounding.
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        const auto whole = static_cast<qint32>(value);
        if (whole == value) {
            return whole;
        }
    }
    // A fraction or an out-of-range value is rounded to the nearest whole number and passed
    // through Saturated32; NaN gives 0. For example, 7.6 gives 8.
    return std::isnan(value) ? 0 : Saturated32(static_cast<qint64>(std::nearbyint(value)));
}

QString TextAt(const Rollstrake::RecordReader &Row, qint32 Position)
{
    return Row.TextAt(Position);
}

QDateTime DateAt(const Rollstrake::RecordReader &Row, qint32 Position)
{
    return Row.DateAt(Position);
}

ReportCell DateCellAt(const Rollstrake::RecordReader &Row, qint32 Position)
{
    Rollstrake::DateParts parts;
    // Date parts read as stored are used directly; otherwise the QDateTime from DateAt is packed.
    if (Row.StoredDateAt(Position, parts)) {
        return ReportCell::DateTime(parts.Year, parts.Month, parts.Day, parts.Hours, parts.Minutes, parts.Seconds);
    }
    return ReportCell::DateTime(DateAt(Row, Position));
}

Currency MoneyAt(const Rollstrake::RecordReader &Row, qint32 Position)
{
    return Row.MoneyAt(Position);
}

Currency Megabytes(Currency Bytes)
{
    // One division and one rounding: kilobytes rounded on the way would shift some values by 0.0001.
    constexpr int BytesPerMegabyte = 1024 * 1024;
    // For example, 1,572,864 bytes divided by 1,048,576 give 1.5 megabytes.
    return Bytes / Currency(BytesPerMegabyte);
}

Currency ToKopecks(Currency Amount)
{
    // The units below a whole kopeck are cut when less than half a kopeck, and otherwise rounded
    // away from zero, for negative amounts as for positive ones.
    constexpr qint64 UnitsPerKopeck = Currency::Scale / 100;
    const qint64 rest = Amount.Units() % UnitsPerKopeck;
    const Currency cut = Currency::FromUnits(Amount.Units() - rest);
    if (2 * qAbs(rest) < UnitsPerKopeck) {
        return cut;
    }
    // Saturates rather than wraps at the ends of the range.
    return cut + Currency::FromUnits(rest < 0 ? -UnitsPerKopeck : UnitsPerKopeck);
}

QString ReferenceTexts::Text(const Rollstrake::RecordReader &Row, qint32 Position, QString &ErrString)
{
    // The table and the field's position name the field without reaching it: this runs per cell.
    const auto code = quint32(IntAt(Row, Position));
    // The key puts the field position in the high 32 bits and the code in the low ones, per table.
    // Position 3 with code 17 gives (3 << 32) | 17.
    const QPair<const Rollstrake::Table *, quint64> key(Row.Table().get(), (quint64(quint32(Position)) << 32) | code);
    auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd()) {
        Known known;
        const auto foreignKey = Row.MakeDBField(Position, known.Error);
        if (foreignKey) {
            known.Text = foreignKey->GetStringValue(known.Error);
        }
        // Failures are cached as well, so a broken reference is not read again for each cell, yet
        // every cell that uses it still reports the error.
        found = m_texts.insert(key, known);
    }
    if (!found->Error.isEmpty()) {
        ErrString = found->Error;
    }
    return found->Text;
}

qint32 FindComputerCode(qint32 Num, QString &ErrString)
{
    const auto computers = DBTable(QStringLiteral("Computers"), ErrString);
    // The answer is 0 when the table cannot be opened or no computer has that number; ErrString is
    // left as those calls set it.
    const auto computer = computers ? computers->GetRecordByFieldValue(QStringLiteral("Num"), Num, ErrString) : nullptr;
    return computer ? computer->Code() : 0;
}

QString ComputerNotFoundText(qint32 Num)
{
    return QStringLiteral("Компьютер №") + QString::number(Num) + QStringLiteral(" не найден!");
}
