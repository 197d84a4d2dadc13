/*
 * Holds one field's value inside a record and works out values for fields that are not stored. A
 * value loaded from a query is kept raw and is converted by the Field only on first access through
 * Stored. Value and the string and SQL getters all go through Stored. For lookup classes the value
 * comes from the linked table: a lookup-table field gives the count of linked records, and a
 * lookup-total field gives the sum of one column over those records. A foreign key resolves to a
 * record of another table and then to one of that record's fields. Errors come back through an
 * ErrString argument, except in Value, which throws EntityError.
 */
#include "entitylib.h"
#include "leadingnumber.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Rollstrake
{
namespace
{
// Gives an empty caption when the field's table is no longer alive, so error messages can still be
// built.
QString TableCaption(const Field &field)
{
    const auto table = field.Table();
    return table ? table->Caption() : QString();
}
} // namespace

// Finds a table by name through the field's table and that table's parent collection. Gives null
// if either link is gone or the name is not there.
std::shared_ptr<Table> DBField::FindTable(const Rollstrake::Field &field, const QString &name)
{
    const auto table = field.Table();
    const auto tables = table ? table->Parent() : nullptr;
    return tables ? tables->Item(name) : nullptr;
}

void DBField::SetValue(const QVariant &value)
{
    // The value is converted and trimmed by the field at once. Clearing m_raw stops Stored from
    // running ReadValue again on a value that is already converted.
    m_value = m_field->CheckValue(value);
    m_raw = false;
}

bool DBField::IsEmpty() const
{
    // A field that is not stored is never empty. For a stored field the type decides, and asking
    // it forces conversion of a raw value.
    return m_field->IsStored() && m_field->mType()->IsEmptyValue(Stored());
}

QVariant DBField::Value() const
{
    // A totals row keeps its computed value in the stored slot, so that value is returned as it is
    // for any field class.
    if (m_isTotals) {
        return Stored();
    }
    QString error;
    switch (m_field->mClass()->Code()) {
    case fcLookupTable: {
        const auto records = LookupTable(error);
        if (!records) {
            throw EntityError(1, QStringLiteral("DBFields.Value"), error);
        }
        // The value of a lookup-table field is the number of linked records, all of which
        // LookupTable reads.
        return records->Count();
    }
    case fcLookupTableTotal: {
        // One aggregate query over the linked records, which are not read.
        const auto table = m_field->Table();
        // The field named by TableForLookup must be a lookup-table field of this same table, or
        // LinkedTable below refuses it. It supplies the target table and, through its own
        // FieldForLookup, the target column that holds this record's code.
        const auto lookup = table ? table->Fields()->Item(m_field->TableForLookup()) : nullptr;
        // A record without a positive code has nothing to look up by, so this case throws.
        if (m_recordCode <= 0 || !lookup) {
            throw EntityError(1,
                              QStringLiteral("DBFields.Value"),
                              QStringLiteral("Невозможно вычислить значение поля ") + m_field->GetFullName()
                                  + QLatin1Char('!'));
        }
        // A temporary field is bound to the lookup field and this record's code, so that
        // LinkedTable's checks are reused to find the target table.
        DBField linked;
        linked.Init(lookup);
        linked.SetRecordCode(m_recordCode);
        const auto target = linked.LinkedTable(error);
        if (!target) {
            throw EntityError(1, QStringLiteral("DBFields.Value"), error);
        }
        const auto summed = target->Fields()->Item(m_field->FieldForLookup());
        // Only a column whose total kind is a sum may be summed here.
        if (!summed || summed->Total()->Code() != fttSum) {
            throw EntityError(1,
                              QStringLiteral("DBFields.Value"),
                              QStringLiteral("Поле '") + m_field->FieldForLookup()
                                  + QStringLiteral("' не суммируется в таблице '") + target->mName()
                                  + QStringLiteral("'!"));
        }
        // Filters the target on its link column equal to this record's code. SetIncludeEmpty keeps
        // the condition even if the code reads as empty to the column's type.
        auto filter = target->GetNewFilter();
        const auto slot = filter->Item(lookup->FieldForLookup());
        if (slot) {
            slot->SetValue(m_recordCode);
            slot->SetIncludeEmpty(true);
        }
        // If the link column is not in the filter, no sum is asked for, and the invalid QVariant
        // leads to the error below that names the column.
        const QVariant total = slot ? target->GetSum(summed->mName(), filter, error) : QVariant();
        if (!total.isValid()) {
            throw EntityError(1,
                              QStringLiteral("DBFields.Value"),
                              error.isEmpty() ? QStringLiteral("Предпринята попытка доступа к несуществующему полю '")
                                                    + lookup->FieldForLookup() + QStringLiteral("' таблицы '")
                                                    + target->mName() + QLatin1Char('\'')
                                              : error);
        }
        return total;
    }
    default:
        return Stored();
    }
}

const std::shared_ptr<Field> &DBField::Field() const
{
    return m_field;
}

// Reads the record that the stored key points to. An empty key gives null, with an error set only
// when the field is required. A key with no matching record and a read that fails both give null,
// each with its own message.
std::shared_ptr<DBRecord> DBField::GetForeignKeyDBRecord(QString &ErrString) const
{
    if (m_field->mClass()->Code() != fcForeignKey) {
        ErrString = QStringLiteral("Поле ") + m_field->GetFullName() + QStringLiteral(" не является внешним ключём!");
        return nullptr;
    }
    const auto target = FindTable(*m_field, m_field->TableForLookup());
    if (!target) {
        ErrString = QStringLiteral("Таблица, с которой связано поле-внешний ключ ") + m_field->GetFullName()
                    + QStringLiteral(" не найдена!");
        return nullptr;
    }
    const QString missing = QStringLiteral("Выбранное значение поля '") + m_field->Caption()
                            + QStringLiteral("' в объекте '") + TableCaption(*m_field)
                            + QStringLiteral("' не соответствует ни одной записи в объекте '") + target->Caption()
                            + QStringLiteral("'!");
    if (IsEmpty()) {
        if (m_field->Required()) {
            ErrString = missing;
        }
        return nullptr;
    }
    // A record that does not exist leaves readError empty; a read that fails says why.
    QString readError;
    // The record code is taken from the key's text form rather than from the QVariant itself.
    const qint32 code = LeadingInteger(m_field->mType()->GetStringValue(Stored()));
    const auto record = target->GetDBRecordByCode(code, readError);
    if (!record) {
        ErrString = readError.isEmpty() ? missing
                                        : QStringLiteral("Ошибка чтения записи объекта '") + target->Caption()
                                              + QStringLiteral("', на которую ссылается поле ") + m_field->GetFullName()
                                              + QStringLiteral(": ") + readError;
    }
    return record;
}

// Follows the foreign key to its record and returns that record's field named by FieldForLookup,
// the value shown in place of the key.
std::shared_ptr<DBField> DBField::GetForeignKeyDBField(QString &ErrString) const
{
    const auto record = GetForeignKeyDBRecord(ErrString);
    if (!record) {
        return nullptr;
    }
    const auto display = record->DBFields()->Item(m_field->FieldForLookup());
    if (!display) {
        ErrString = QStringLiteral("Поле в таблице '") + m_field->TableForLookup()
                    + QStringLiteral("', которое является выводным значением поля-внешнего ключа ")
                    + m_field->GetFullName() + QStringLiteral(" не найдено!");
    }
    // Null with ErrString set when the record lacks that field. When there is no record, the
    // result is null with whatever GetForeignKeyDBRecord set, and for an empty optional key
    // ErrString is left untouched.
    return display;
}

QString DBField::GetStringValue(QString &ErrString) const
{
    // A foreign key shows the linked record's display field as text, recursing if that field is
    // itself a foreign key. Other classes format Value, so lookup fields give their count or sum
    // and may throw.
    if (m_field->mClass()->Code() == fcForeignKey) {
        const auto display = GetForeignKeyDBField(ErrString);
        return display ? display->GetStringValue(ErrString) : QString();
    }
    return m_field->mType()->GetStringValue(Value());
}

std::shared_ptr<Table> DBField::LinkedTable(QString &ErrString) const
{
    // Only lookup-table fields have a linked table, and only for a record that has a code. A code
    // of 0 means the record is not saved yet.
    if (m_field->mClass()->Code() != fcLookupTable) {
        ErrString = QStringLiteral("Предпринята попытка запроса у поля ") + m_field->GetFullName()
                    + QStringLiteral(", класс которого не допускает внешней связи, связанной таблицы!");
        return nullptr;
    }
    if (m_recordCode == 0) {
        ErrString = QStringLiteral("Предпринята попытка запроса записей из связанной таблцы по полю ")
                    + m_field->GetFullName() + QStringLiteral(" когда запись ещё не сохранена!");
        return nullptr;
    }
    const auto target = FindTable(*m_field, m_field->TableForLookup());
    if (!target) {
        ErrString = QStringLiteral("Таблица '") + m_field->TableForLookup()
                    + QStringLiteral("', которая указана у поля ") + m_field->GetFullName()
                    + QStringLiteral(" в качестве связанной, отсутствует!");
    }
    return target;
}

std::shared_ptr<DBRecords> DBField::LookupTable(QString &ErrString) const
{
    const auto target = LinkedTable(ErrString);
    // Reads the target's records whose FieldForLookup column equals this record's code. An error
    // from either step lands in ErrString.
    return target ? target->GetRecordsByFieldValue(m_field->FieldForLookup(), m_recordCode, ErrString) : nullptr;
}

// Must run before any other method, since they all dereference m_field. The value starts as the
// field's cached default, already converted, hence m_raw is false.
bool DBField::Init(const std::shared_ptr<Rollstrake::Field> &field)
{
    m_field = field;
    m_value = field->GetDefaultValue();
    m_raw = false;
    return true;
}

bool DBField::sysLoadFromDB(const QSqlQuery &query, const QSqlRecord &columns, QString &ErrString)
{
    // The column is found by the field's name in the result's record. A field that is not stored
    // passes -1, which the overload never looks at for such a field.
    return sysLoadFromDB(query, m_field->IsStored() ? columns.indexOf(m_field->mName()) : -1, ErrString);
}

bool DBField::sysLoadFromDB(const QSqlQuery &query, int column, QString &ErrString)
{
    // A field that is not stored has no column and succeeds without touching its value.
    if (!m_field->IsStored()) {
        return true;
    }
    if (column < 0) {
        const auto table = m_field->Table();
        ErrString = QStringLiteral("Ошибка чтения значения поля '") + m_field->mName()
                    + QStringLiteral("' из таблицы '") + (table ? table->mName() : QString())
                    + QStringLiteral("' (функция DBField.sysLoadFromDB): нет такого столбца");
        return false;
    }
    // Converted when first read: a record is read whole, its fields seldom are.
    m_value = query.value(column);
    // Marks the value so that ReadValue runs on the first call to Stored.
    m_raw = true;
    return true;
}

void DBField::SetRecordCode(qint32 code)
{
    m_recordCode = code;
}

void DBField::SetIsTotals(bool value)
{
    m_isTotals = value;
}

const QVariant &DBField::StoredValue() const
{
    return Stored();
}

// Const, yet it converts in place, so m_value and m_raw must be mutable. After the first call the
// converted value is kept, so ReadValue runs at most once per load.
const QVariant &DBField::Stored() const
{
    if (m_raw) {
        m_value = m_field->ReadValue(m_value);
        m_raw = false;
    }
    return m_value;
}

QString DBField::GetSQLValue() const
{
    // Formats the stored value rather than Value, so lookup fields are not evaluated here.
    return m_field->mType()->GetSQLValue(Stored(), false);
}
} // namespace Rollstrake
