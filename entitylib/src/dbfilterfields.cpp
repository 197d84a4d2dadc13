/*
 * Holds the filter for one table. There is one lazily created condition slot per table field, plus
 * slots added later, and the set conditions are joined with AND into a WHERE clause. A record code
 * other than NoKeyFilter replaces all conditions with a match on Code. Keyset paging on one stored
 * column is also supported: KeysetCondition picks the rows after the last one read, and KeysetTail
 * orders by that column and Code and adds a LIMIT. ClauseShape and KeysetShape encode which
 * conditions apply as bytes. Add must come first, since it sets the table and sizes the slot list.
 */
#include "connection.h"
#include "entitylib.h"
#include "sqldialect.h"

#include <limits>

namespace Rollstrake
{
qint32 DBFilterFields::Code() const
{
    return m_code;
}

void DBFilterFields::SetCode(qint32 value)
{
    m_code = value;
}

std::shared_ptr<Table> DBFilterFields::Table() const
{
    return m_table.lock();
}

std::shared_ptr<DBFilterField> DBFilterFields::MakeSlot(qint32 index) const
{
    // Slot indexes are 0-based while the field collection is 1-based, hence index + 1. The slot is
    // created on first use.
    auto &slot = m_slots[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_shared<DBFilterField>();
        slot->SetField(m_fields->Item(index + 1));
    }
    return slot;
}

void DBFilterFields::MakeSlots() const
{
    // Makes every table field's slot only once. The flag spares later calls to Count, begin and
    // end from walking the fields again.
    if (m_slotsMade) {
        return;
    }
    m_slotsMade = true;
    for (qint32 index = 0; m_fields && index < m_fields->Count(); ++index) {
        MakeSlot(index);
    }
}

// A table field is found through the collection's IndexOf, and its slot is made on demand. A name
// not found there is looked up among the added slots.
std::shared_ptr<DBFilterField> DBFilterFields::Item(const QString &name) const
{
    if (m_fields) {
        const qint32 index = m_fields->IndexOf(name);
        if (index >= 0) {
            return MakeSlot(index);
        }
    }
    // Slots added beyond the table's own fields.
    for (size_t i = m_fields ? static_cast<size_t>(m_fields->Count()) : 0; i < m_slots.size(); ++i) {
        if (m_slots[i]->Field()->mName().compare(name, Qt::CaseInsensitive) == 0) {
            return m_slots[i];
        }
    }
    return nullptr;
}

std::shared_ptr<DBFilterField> DBFilterFields::Item(qint32 position) const
{
    // Positions are 1-based. Count makes every table field's slot first, so those entries exist.
    if (position < 1 || position > Count()) {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(position - 1)];
}

qint32 DBFilterFields::Count() const
{
    MakeSlots();
    return static_cast<qint32>(m_slots.size());
}

DBFilterFields::Iterator DBFilterFields::begin() const
{
    MakeSlots();
    return m_slots.begin();
}

DBFilterFields::Iterator DBFilterFields::end() const
{
    MakeSlots();
    return m_slots.end();
}

bool DBFilterFields::IsFilterSet() const
{
    // A code filter reports no condition set, even though GetWhereClause then filters on Code.
    // Otherwise any slot that has been made and has a condition set counts.
    if (m_code != NoKeyFilter) {
        return false;
    }
    for (const auto &slot : m_slots) {
        if (slot && slot->IsFilterSet()) {
            return true;
        }
    }
    return false;
}

bool DBFilterFields::Add(const std::shared_ptr<Rollstrake::Table> &table)
{
    m_table = table;
    m_fields = table->Fields();
    // Resets the slot list to one empty entry per table field and drops any slots added before.
    m_slots.assign(static_cast<size_t>(m_fields->Count()), nullptr);
    m_slotsMade = false;
    return true;
}

void DBFilterFields::AddFilterField(const std::shared_ptr<DBFilterField> &slot)
{
    // Table field slots are made first so that the added slot lands after them, which is where
    // Item(name) looks for it.
    MakeSlots();
    m_slots.push_back(slot);
}

QString DBFilterFields::GetWhereClause() const
{
    return GetWhereClause(Connection::CurrentDialect());
}

QString DBFilterFields::GetWhereClause(SqlDialect dialect) const
{
    // With a code set, the clause matches it alone, for example " WHERE Code=17". If no condition
    // is set, the result is an empty string.
    if (m_code != NoKeyFilter) {
        return QStringLiteral(" WHERE Code=") + QString::number(m_code);
    }
    QStringList conditions;
    for (const auto &slot : m_slots) {
        if (!slot) {
            continue;
        }
        const QString condition = slot->GetSQLCondition(dialect);
        if (!condition.isEmpty()) {
            conditions << condition;
        }
    }
    if (conditions.isEmpty()) {
        return {};
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString DBFilterFields::GetWhereClause(SqlDialect dialect, QVariantList &Values) const
{
    if (m_code != NoKeyFilter) {
        Values << m_code;
        return QStringLiteral(" WHERE Code=?");
    }
    QString clause;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        // ClauseSlot may drop or narrow the condition on the keyset column once paging has moved
        // past a row. Each slot pushes its values in clause order.
        const auto slot = ClauseSlot(i, dialect);
        if (!slot) {
            continue;
        }
        const QString condition = slot->GetSQLCondition(dialect, Values);
        if (!condition.isEmpty()) {
            clause += (clause.isEmpty() ? QLatin1StringView(" WHERE ") : QLatin1StringView(" AND ")) + condition;
        }
    }
    return clause;
}

QByteArray DBFilterFields::ClauseShape(SqlDialect dialect) const
{
    // Three bytes are written per set condition: the high and low bytes of the slot index, then
    // the condition code. Slot 3 with cEqual gives 0x00, 0x03 and cEqual's code. The result is
    // empty for a code filter, a dialect that inlines, any LIKE condition or an index above 65535.
    if (m_code != NoKeyFilter || !Dialect::BindsValues(dialect)) {
        return {};
    }
    QByteArray shape;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const auto &slot = m_slots[i];
        if (!slot || !slot->IsFilterSet()) {
            continue;
        }
        const enCondition condition = slot->Condition();
        if (condition == cLeftLike || condition == cRightLike || condition == cLike
            || i > std::numeric_limits<quint16>::max()) {
            return {};
        }
        const auto position = static_cast<quint16>(i);
        shape.append(char(position >> 8)).append(char(position & 0xFF)).append(char(condition));
    }
    // A filter without a condition reads the whole table: a shape of its own.
    return shape.isEmpty() ? QByteArrayLiteral("*") : shape;
}

void DBFilterFields::AppendValues(SqlDialect dialect, QVariantList &Values) const
{
    // Uses the same ClauseSlot choice and slot order as the bound GetWhereClause, so the values
    // pushed match that clause's placeholders.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const auto slot = ClauseSlot(i, dialect);
        if (slot && slot->IsFilterSet()) {
            slot->AppendValues(dialect, Values);
        }
    }
}

void DBFilterFields::SetKeyset(const QString &name, qint32 limit)
{
    // An unknown name gives -1, which turns keyset paging off. A negative limit becomes 0, which
    // means no LIMIT. The position is reset, so the next read starts from the first row.
    m_keyIndex = m_fields ? m_fields->IndexOf(name) : -1;
    m_keyLimit = qMax(limit, 0);
    m_after = false;
    m_afterValue.clear();
    m_afterCode = 0;
}

std::shared_ptr<Field> DBFilterFields::KeyField(SqlDialect dialect) const
{
    // Paging applies only with a known stored column, no code filter, and a dialect that binds
    // values.
    if (m_keyIndex < 0 || m_code != NoKeyFilter || !Dialect::BindsValues(dialect)) {
        return nullptr;
    }
    const auto field = m_fields->Item(m_keyIndex + 1);
    return field && field->IsStored() ? field : nullptr;
}

QString DBFilterFields::KeysetCondition(SqlDialect dialect, QVariantList &Values) const
{
    const auto field = KeyField(dialect);
    if (!field || !m_after) {
        return {};
    }
    const int type = field->mType()->Code();
    QString name = Dialect::Name(dialect, field->mName());
    QString placeholder = Dialect::Placeholder(dialect, type);
    if (type == ftVARCHAR) {
        name = Dialect::TextColumn(dialect, name);
        placeholder = Dialect::TextValue(dialect, placeholder);
    }
    // The value as the engine gave it when it is text (SQLite keeps dates so, perhaps with a
    // fraction of a second): compared as stored, never rounded through a date.
    const QVariant bound = m_afterValue.typeId() == QMetaType::QString
                               ? m_afterValue
                               : Dialect::BindValue(dialect, type, field->mType()->ConvertValue(m_afterValue));
    // The value is bound twice, for the >= and the > comparison, and then the code breaks ties.
    // For last value V and code 7 the rows kept are col>=V AND (col>V OR Code>7).
    Values << bound << bound << m_afterCode;
    // SQLite tries a numeric conversion of both sides of a comparison with a DATETIME column at every
    // row; the "+" leaves the column's value as stored (its collation kept) for the test that runs
    // per row. The index's bound keeps the plain column.
    const QString perRow = dialect == SqlDialect::SQLite && type != ftVARCHAR ? QLatin1Char('+') + name : name;
    // The first comparison alone bounds an index's range; the rest picks the rows after the last.
    return name + QLatin1StringView(">=") + placeholder + QLatin1StringView(" AND (") + perRow + QLatin1StringView(">")
           + placeholder + QLatin1StringView(" OR Code>?)");
}

QString DBFilterFields::KeysetTail(SqlDialect dialect) const
{
    const auto field = KeyField(dialect);
    if (!field) {
        return {};
    }
    QString name = Dialect::Name(dialect, field->mName());
    if (field->mType()->Code() == ftVARCHAR) {
        name = Dialect::TextColumn(dialect, name);
    }
    // Code follows the column so that rows with equal values come in a fixed order, which the
    // Code>? test then continues from.
    QString tail = QStringLiteral(" ORDER BY ") + name + QStringLiteral(", Code");
    if (m_keyLimit > 0) {
        tail += QStringLiteral(" LIMIT ") + QString::number(m_keyLimit);
    }
    return tail;
}

QByteArray DBFilterFields::KeysetShape(SqlDialect dialect) const
{
    if (!KeyField(dialect)) {
        return {};
    }
    // Key index 2 after a row with limit 50 gives K2A50. The result is empty when paging does not
    // apply.
    return QByteArrayLiteral("K") + QByteArray::number(m_keyIndex) + (m_after ? "A" : "F")
           + QByteArray::number(m_keyLimit);
}

void DBFilterFields::SetAfter(const QVariant &stored, qint32 code)
{
    // Stores the last row read. A text value is later bound unchanged, while other values are
    // converted to the column's type.
    m_after = true;
    m_afterValue = stored;
    m_afterCode = code;
}

std::shared_ptr<DBFilterField> DBFilterFields::ClauseSlot(size_t index, SqlDialect dialect) const
{
    const auto &slot = m_slots[index];
    // The slot is returned unchanged unless paging has moved past a row and this is the key
    // column's own slot.
    if (!slot || !m_after || static_cast<qint32>(index) != m_keyIndex || !KeyField(dialect)) {
        return slot;
    }
    // The rows after the last one read lie above the lower bound already; left beside the keyset's
    // bound, an engine may take it for the index's range and scan from the period's start at every step.
    switch (slot->Condition()) {
    case cMore:
    case cMoreOrEqual:
        return nullptr;
    case cFromUntil: {
        // The lower bound is dropped and the upper bound is kept as cLess on a copy, so the stored
        // slot is untouched: from 1 until 10 becomes <10.
        auto upper = std::make_shared<DBFilterField>(*slot);
        upper->SetCondition(cLess);
        upper->SetValue(slot->Value2());
        return upper;
    }
    default:
        return slot;
    }
}
} // namespace Rollstrake
