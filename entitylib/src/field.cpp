/*
 * Describes one column of a table: name, caption, type, totals kind, class, length, default and
 * lookup links. Values pass through it in two ways. CheckValue converts and trims values set in
 * code, while ReadValue and the other Read methods convert what the database returned and log the
 * first unreadable value. The converted default is cached, and the setters for the default, the
 * length and the type drop that cache. GetColumnDDL and AddToDBTable add the column to an existing
 * table when it is missing.
 */
#include "connection.h"
#include "entitylib.h"
#include "warninglog.h"

namespace Rollstrake
{
// A new field is a normal INT column with no total, taken from the shared registries.
Field::Field()
    : m_type(FieldTypes::Instance().Item(qint32(ftINT)))
    , m_total(FieldTotals::Instance().Item(qint32(fttNone)))
    , m_class(FieldClasses::Instance().Item(qint32(fcNormal)))
{
}

const QString &Field::Default() const
{
    return m_default;
}

void Field::SetDefault(const QString &value)
{
    m_default = value;
    // Dropping the cache makes GetDefaultValue convert the new text on next use. SetLength and
    // SetType do the same, since both change that result.
    m_defaultValue.reset();
}

const QString &Field::TableForLookup() const
{
    return m_tableForLookup;
}

void Field::SetTableForLookup(const QString &value)
{
    m_tableForLookup = value;
}

const QString &Field::FieldForLookup() const
{
    return m_fieldForLookup;
}

void Field::SetFieldForLookup(const QString &value)
{
    m_fieldForLookup = value;
}

bool Field::Sorted() const
{
    return m_sorted;
}

void Field::SetSorted(bool value)
{
    m_sorted = value;
}

bool Field::Required() const
{
    return m_required;
}

void Field::SetRequired(bool value)
{
    m_required = value;
}

bool Field::UniqueKey() const
{
    return m_uniqueKey;
}

void Field::SetUniqueKey(bool value)
{
    m_uniqueKey = value;
}

const QString &Field::Caption() const
{
    return m_caption;
}

void Field::SetCaption(const QString &value)
{
    m_caption = value;
}

qint32 Field::Length() const
{
    return m_length;
}

void Field::SetLength(qint32 value)
{
    m_length = value;
    m_defaultValue.reset();
}

std::shared_ptr<Table> Field::Table() const
{
    // The table is held weakly, so this is null once the table is gone, which GetFullName and the
    // error messages allow for.
    return m_table.lock();
}

const std::shared_ptr<FieldType> &Field::mType() const
{
    return m_type;
}

const std::shared_ptr<FieldTotal> &Field::Total() const
{
    return m_total;
}

const std::shared_ptr<FieldClass> &Field::mClass() const
{
    return m_class;
}

const QString &Field::mName() const
{
    return m_name;
}

void Field::SetmName(const QString &value)
{
    m_name = value;
}

void Field::SetType(const std::shared_ptr<FieldType> &type)
{
    m_type = type;
    m_defaultValue.reset();
}

void Field::SetTotal(const std::shared_ptr<FieldTotal> &total)
{
    m_total = total;
}

void Field::SetClass(const std::shared_ptr<FieldClass> &fieldClass)
{
    m_class = fieldClass;
}

void Field::SetTable(const std::weak_ptr<Rollstrake::Table> &table)
{
    m_table = table;
}

bool Field::IsStored() const
{
    // Lookup-table and lookup-total fields are computed and have no column. Loading, DDL and
    // column addition skip them.
    return m_class->Code() != fcLookupTable && m_class->Code() != fcLookupTableTotal;
}

QString Field::GetFullName() const
{
    const auto table = Table();
    // Table Orders with field Qty gives 'Orders.Qty', with the single quotes included.
    return QLatin1Char('\'') + (table ? table->mName() : QString()) + QLatin1Char('.') + m_name + QLatin1Char('\'');
}

QVariant Field::CheckValue(const QVariant &value) const
{
    // Used for values set in code. A conversion failure is not reported here.
    return CutToLength(m_type->ConvertValue(value));
}

QVariant Field::ReadValue(const QVariant &value) const
{
    bool unreadable = false;
    // For values read from the database, an unreadable value is logged and the converted result,
    // trimmed to length, is kept.
    QVariant converted = m_type->ConvertValue(value, unreadable);
    if (unreadable) {
        NoteUnreadable(value);
    }
    return CutToLength(std::move(converted));
}

double Field::ReadNumber(const QVariant &value) const
{
    bool unreadable = false;
    // Converts to a number whatever this field's type is, and logs an unreadable value.
    const double number = FieldType::ToNumber(value, unreadable);
    if (unreadable) {
        NoteUnreadable(value);
    }
    return number;
}

Currency Field::ReadMoney(const QVariant &value) const
{
    bool unreadable = false;
    const Currency money = FieldType::ToMoney(value, unreadable);
    if (unreadable) {
        NoteUnreadable(value);
    }
    return money;
}

QDateTime Field::ReadDate(const QVariant &value) const
{
    // Dates are converted by the field's type, and no unreadable value is reported.
    return m_type->ToDate(value);
}

QString Field::ReadText(const QVariant &value) const
{
    // The text itself when the driver handed one, as it does for nearly every value.
    QString text;
    if (!value.isNull()) {
        text =
            value.typeId() == QMetaType::QString ? *static_cast<const QString *>(value.constData()) : value.toString();
    }
    // Text is cut to the field's length whatever the type, whereas CutToLength applies only to
    // VARCHAR.
    if (m_length > 0 && text.size() > m_length) {
        text = text.left(m_length);
    }
    return text;
}

void Field::NoteUnreadable(const QVariant &value) const
{
    // One warning per field object: the flag stays set, so later bad values are not logged.
    if (m_unreadableLogged) {
        return;
    }
    m_unreadableLogged = true;
    const auto table = Table();
    LogWarning(QStringLiteral("Значение поля '") + m_name + QStringLiteral("' таблицы '")
               + (table ? table->mName() : QString()) + QStringLiteral("' не читается как число: '") + value.toString()
               + QStringLiteral("'; взят 0"));
}

QVariant Field::CutToLength(QVariant converted) const
{
    // A length of 0 or less sets no limit: cutting to it would lose the whole text.
    // A text within the limit, as nearly every text read is, is handed on as it is.
    if (m_type->Code() == ftVARCHAR && m_length > 0
        && (converted.typeId() != QMetaType::QString
            || static_cast<const QString *>(converted.constData())->size() > m_length)) {
        // A VARCHAR field holding a non-text value becomes text here, even when it is short
        // enough.
        converted = converted.toString().left(m_length);
    }
    return converted;
}

QVariant Field::GetDefaultValue() const
{
    // Every new record and every record read starts from it: it is converted once.
    if (!m_defaultValue) {
        // An empty default text gives the type's empty value; any other text is converted as if it
        // were set in code.
        m_defaultValue = m_default.isEmpty() ? m_type->GetEmptyValue() : CheckValue(m_default);
    }
    return *m_defaultValue;
}

QString Field::GetColumnDDL(SqlDialect dialect) const
{
    // Builds the column name and type. Only SQL Server also gets the length, NOT NULL and a
    // DEFAULT literal. A field that is not stored gives an empty string.
    if (!IsStored()) {
        return {};
    }
    QString ddl = Dialect::ColumnName(dialect, m_name) + m_type->GetDBTypeName(dialect);
    if (dialect == SqlDialect::SqlServer) {
        if (m_length > 0) {
            ddl += QLatin1Char('(') + QString::number(m_length) + QLatin1Char(')');
        }
        ddl += QStringLiteral(" NOT NULL DEFAULT ") + m_type->GetSQLValue(GetDefaultValue(), false, dialect);
    }
    return ddl;
}

QString Field::GetColumnDDL() const
{
    return GetColumnDDL(Connection::CurrentDialect());
}

bool Field::AddToDBTable(QString &ErrString) const
{
    // Table() is dereferenced without a check, so the field's table must still be alive. A field
    // that is not stored needs nothing.
    if (!IsStored()) {
        return true;
    }
    Connection *connection = Connection::Current();
    const SqlDialect dialect = connection->Dialect();
    const QString table = Table()->mName();
    const QString quotedTable = Dialect::Name(dialect, table);
    const QString column = Dialect::Name(dialect, m_name);
    // A probe that returns no rows: start-up time does not grow with the data. Its failure is what a
    // missing column answers, and context for an addition that fails.
    QString probeError;
    if (connection->Execute(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + quotedTable
                                + QStringLiteral(" WHERE 1=0"),
                            probeError)) {
        return true;
    }
    QString description;
    if (!connection->Execute(Dialect::AddColumnHead(dialect, table) + GetColumnDDL(), description)) {
        ErrString = QStringLiteral("Ошибка добавления поля '") + m_name + QStringLiteral("' в таблицу '") + table
                    + QStringLiteral("': ") + description + QStringLiteral("\r\n(чтение поля: ") + probeError
                    + QLatin1Char(')');
        return false;
    }
    // Existing rows get the default explicitly, because only the SQL Server DDL carries a DEFAULT
    // clause.
    if (!connection->Execute(QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") + column
                                 + QLatin1Char('=') + m_type->GetSQLValue(GetDefaultValue(), false),
                             description)) {
        ErrString = QStringLiteral("Ошибка установки значений по умолчанию в добавленое поле'") + m_name
                    + QStringLiteral("' таблицы '") + table + QStringLiteral("': ") + description;
        return false;
    }
    return true;
}
} // namespace Rollstrake
