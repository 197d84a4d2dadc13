/*
 * Keeps a table's fields in the order they were added, found by one-based position or by name.
 * Name lookup tries the exact spelling first and then a case-folded one. Add stores each field's
 * zero-based index under both its exact and its case-folded name, and refuses a name whose
 * case-folded form is already held. Add also empties the per-dialect cache of ORDER BY texts, so
 * GetOrderBy builds them again from the sorted stored fields.
 */
#include "entitylib.h"
#include "sqldialect.h"
#include "texthelpers.h"

namespace Rollstrake
{
std::shared_ptr<Field> Fields::Item(const QString &name) const
{
    const qint32 index = IndexOf(name);
    // IndexOf is zero-based, unlike the one-based Item(position).
    return index < 0 ? nullptr : m_fields[static_cast<size_t>(index)];
}

qint32 Fields::IndexOf(const QString &name) const
{
    const auto exact = m_exact.constFind(name);
    // An exact hit wins; otherwise "code" finds a field added as "Code" through the case-folded
    // map, and -1 means no field.
    return exact != m_exact.cend() ? exact.value() : m_positions.value(name.toCaseFolded(), -1);
}

std::shared_ptr<Field> Fields::Item(qint32 position) const
{
    if (position < 1 || position > Count()) {
        return nullptr;
    }
    return m_fields[static_cast<size_t>(position - 1)];
}

qint32 Fields::Count() const
{
    return static_cast<qint32>(m_fields.size());
}

Fields::Iterator Fields::begin() const
{
    return m_fields.begin();
}

Fields::Iterator Fields::end() const
{
    return m_fields.end();
}

std::shared_ptr<Table> Fields::Table() const
{
    return m_table.lock();
}

bool Fields::Add(const std::shared_ptr<Field> &field, QString &refusal)
{
    field->SetTable(m_table);
    const QString key = field->mName().toCaseFolded();
    // Names that differ only in case count as duplicates: "Code" and then "CODE" is refused.
    if (m_positions.contains(key)) {
        refusal = DuplicateKeyText();
        return false;
    }
    m_positions.insert(key, Count());
    m_exact.insert(field->mName(), Count());
    m_fields.push_back(field);
    m_orderBy.clear();
    return true;
}

void Fields::SetTable(const std::weak_ptr<Rollstrake::Table> &table)
{
    m_table = table;
}

QString Fields::GetColumnsDDL(SqlDialect dialect) const
{
    QString ddl;
    for (const auto &field : m_fields) {
        if (field->IsStored()) {
            // Each stored column's text ends with a comma, the last one included.
            ddl += field->GetColumnDDL(dialect) + QLatin1Char(',');
        }
    }
    return ddl;
}

QString Fields::GetOrderBy(SqlDialect dialect) const
{
    // The text is cached per dialect until the next Add; an empty text is cached too, when no
    // stored field is sorted.
    const auto made = m_orderBy.constFind(int(dialect));
    if (made != m_orderBy.cend()) {
        return made.value();
    }
    QStringList names;
    for (const auto &field : m_fields) {
        if (field->IsStored() && field->Sorted()) {
            const QString name = Dialect::Name(dialect, field->mName());
            // VARCHAR columns go through the dialect's text-column form; other types are ordered
            // by the plain quoted name.
            names << (field->mType()->Code() == ftVARCHAR ? Dialect::TextColumn(dialect, name) : name);
        }
    }
    const QString orderBy =
        names.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + names.join(QStringLiteral(", "));
    m_orderBy.insert(int(dialect), orderBy);
    return orderBy;
}
} // namespace Rollstrake
