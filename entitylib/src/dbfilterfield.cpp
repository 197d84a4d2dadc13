/*
 * Represents one condition of a table filter: a field, a comparison, up to two values, and a flag
 * that keeps the condition even when its value is empty. The condition is rendered as SQL text in
 * one of two ways. Either the values are inlined as literals, or, where the dialect binds values,
 * placeholders are written and AppendValues pushes the matching values in the same order. LIKE
 * conditions are always inlined. Text columns are wrapped by dialect helpers so that comparisons
 * ignore letter case.
 */
#include "entitylib.h"
#include "sqldialect.h"

namespace Rollstrake
{
bool DBFilterField::IncludeEmpty() const
{
    return m_includeEmpty;
}

void DBFilterField::SetIncludeEmpty(bool value)
{
    m_includeEmpty = value;
}

const QVariant &DBFilterField::Value() const
{
    return m_value;
}

void DBFilterField::SetValue(const QVariant &value)
{
    m_value = value;
}

const QVariant &DBFilterField::Value2() const
{
    return m_value2;
}

void DBFilterField::SetValue2(const QVariant &value)
{
    m_value2 = value;
}

enCondition DBFilterField::Condition() const
{
    return m_condition;
}

void DBFilterField::SetCondition(enCondition value)
{
    m_condition = value;
}

const std::shared_ptr<Field> &DBFilterField::Field() const
{
    return m_field;
}

bool DBFilterField::IsFilterSet() const
{
    // A condition counts when IncludeEmpty is set or its first value is not empty to the field's
    // type. The second value is not looked at here.
    return m_includeEmpty || !m_field->mType()->IsEmptyValue(m_value);
}

void DBFilterField::SetField(const std::shared_ptr<Rollstrake::Field> &field)
{
    m_field = field;
}

std::shared_ptr<Table> DBFilterField::GetTable() const
{
    return m_field->Table();
}

// <V1> and <V2> mark where the formatted values go. cFromUntil and any unknown condition get an
// empty template, and cFromUntil is built separately in GetSQLCondition.
QString DBFilterField::GetConditionTemplate() const
{
    switch (m_condition) {
    case cEqual:
        return QStringLiteral("=<V1>");
    case cLess:
        return QStringLiteral("<<V1>");
    case cMore:
        return QStringLiteral("><V1>");
    case cNotEqual:
        return QStringLiteral("<><V1>");
    case cLessOrEqual:
        return QStringLiteral("<=<V1>");
    case cMoreOrEqual:
        return QStringLiteral(">=<V1>");
    case cBetween:
        return QStringLiteral(" BETWEEN <V1> AND <V2>");
    case cLeftLike:
        return QStringLiteral(" LIKE '%<V1>'");
    case cRightLike:
        return QStringLiteral(" LIKE '<V1>%'");
    case cLike:
        return QStringLiteral(" LIKE '%<V1>%'");
    default:
        return {};
    }
}

QString DBFilterField::GetSQLCondition(SqlDialect dialect) const
{
    if (!IsFilterSet()) {
        return {};
    }
    const bool isLike = m_condition == cLeftLike || m_condition == cRightLike || m_condition == cLike;
    const FieldType &type = *m_field->mType();
    QString value1 = type.GetSQLValue(m_value, isLike, dialect);
    // Both values are formatted even when the condition uses only the first, and isLike is passed
    // on to the type's formatter.
    QString value2 = type.GetSQLValue(m_value2, isLike, dialect);
    QString name = Dialect::Name(dialect, m_field->mName());
    QString pattern = GetConditionTemplate();
    if (type.Code() == ftVARCHAR) {
        // The library's comparisons ignore letter case, which the engines do not (or for A to Z only).
        if (isLike) {
            name = Dialect::LikeColumn(dialect, name);
            value1 = Dialect::LikePattern(dialect, value1);
            // PostgreSQL gets the dialect's own operator in place of LIKE, and an empty ESCAPE
            // clause so that backslashes in the pattern are taken literally.
            if (dialect == SqlDialect::PostgreSQL) {
                pattern.replace(QStringLiteral(" LIKE "), Dialect::LikeOperator(dialect));
                pattern += QStringLiteral(" ESCAPE ''");
            }
        } else {
            name = Dialect::TextColumn(dialect, name);
            value1 = Dialect::TextValue(dialect, value1);
            value2 = Dialect::TextValue(dialect, value2);
        }
    }
    // cFromUntil is a half-open range: values 1 and 10 give name>=1 AND name<10.
    if (m_condition == cFromUntil) {
        return name + QLatin1StringView(">=") + value1 + QLatin1StringView(" AND ") + name + QLatin1StringView("<")
               + value2;
    }
    // For cEqual with value 5, the template =<V1> becomes =5, and the dialect-quoted column name
    // is put in front.
    pattern.replace(QStringLiteral("<V1>"), value1);
    pattern.replace(QStringLiteral("<V2>"), value2);
    return name + pattern;
}

QString DBFilterField::GetSQLCondition(SqlDialect dialect, QVariantList &Values) const
{
    const bool isLike = m_condition == cLeftLike || m_condition == cRightLike || m_condition == cLike;
    // LIKE conditions and dialects that do not bind values fall back to the inlined text, and in
    // that case nothing is added to Values.
    if (isLike || !Dialect::BindsValues(dialect)) {
        return GetSQLCondition(dialect);
    }
    if (!IsFilterSet()) {
        return {};
    }
    const FieldType &type = *m_field->mType();
    QString name = Dialect::Name(dialect, m_field->mName());
    // One placeholder text serves every value of the condition, and the dialect picks it by column
    // type.
    QString placeholder = Dialect::Placeholder(dialect, type.Code());
    if (type.Code() == ftVARCHAR) {
        // The library's comparisons ignore letter case, which the engines do not (or for A to Z only).
        name = Dialect::TextColumn(dialect, name);
        placeholder = Dialect::TextValue(dialect, placeholder);
    }
    // The values are appended before the text is built. The count pushed for each condition
    // matches the placeholders written for it below.
    AppendValues(dialect, Values);
    QLatin1StringView comparison;
    switch (m_condition) {
    case cEqual:
        comparison = QLatin1StringView("=");
        break;
    case cLess:
        comparison = QLatin1StringView("<");
        break;
    case cMore:
        comparison = QLatin1StringView(">");
        break;
    case cNotEqual:
        comparison = QLatin1StringView("<>");
        break;
    case cLessOrEqual:
        comparison = QLatin1StringView("<=");
        break;
    case cMoreOrEqual:
        comparison = QLatin1StringView(">=");
        break;
    case cBetween:
        return name + QLatin1StringView(" BETWEEN ") + placeholder + QLatin1StringView(" AND ") + placeholder;
    case cFromUntil:
        return name + QLatin1StringView(">=") + placeholder + QLatin1StringView(" AND ") + name + QLatin1StringView("<")
               + placeholder;
    default:
        // An unknown condition compares nothing, as its empty template does.
        return name;
    }
    return name + comparison + placeholder;
}

// Returns false and pushes nothing exactly when the condition is inlined, which keeps Values in
// step with the placeholders. It does not check IsFilterSet, so callers do that first.
bool DBFilterField::AppendValues(SqlDialect dialect, QVariantList &Values) const
{
    const bool isLike = m_condition == cLeftLike || m_condition == cRightLike || m_condition == cLike;
    if (isLike || !Dialect::BindsValues(dialect)) {
        return false;
    }
    const FieldType &type = *m_field->mType();
    const auto bind = [&](const QVariant &value) {
        // Each value is converted to the column's type and then to the literal form the dialect
        // binds.
        Values << Dialect::LiteralValue(dialect, type.Code(), type.ConvertValue(value));
    };
    switch (m_condition) {
    case cEqual:
    case cLess:
    case cMore:
    case cNotEqual:
    case cLessOrEqual:
    case cMoreOrEqual:
        bind(m_value);
        break;
    case cBetween:
    case cFromUntil:
        bind(m_value);
        bind(m_value2);
        break;
    // An unknown condition pushes nothing, matching the bare column name written for it.
    default:
        break;
    }
    return true;
}
} // namespace Rollstrake
