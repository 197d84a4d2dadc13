/*
 * Reads a table's rows through one prepared statement, either in a single pass or in keyset steps.
 * Open builds the statement from the table and filter, runs it and maps each field to a result
 * column in a slot list. Next moves through the rows and, in a keyset read, records where the next
 * step starts. The typed accessors read the current row by one-based field position, and a keyset
 * read repeats Open and Next until AtEnd.
 */
#include "connection.h"
#include "entitylib.h"

namespace Rollstrake
{
RecordReader::RecordReader(const std::shared_ptr<Rollstrake::Table> &Source,
                           const std::shared_ptr<Rollstrake::DBFilterFields> &Filter)
    : m_table(Source)
    , m_filter(Filter)
{
}

RecordReader::~RecordReader() = default;

bool RecordReader::Open(QString &ErrString)
{
    Connection *connection = Connection::Current();
    if (connection == nullptr) {
        ErrString = FailureText() + QStringLiteral("нет соединения с базой данных");
        return false;
    }
    QString lost;
    if (!connection->Ready(lost)) {
        ErrString = FailureText() + lost;
        return false;
    }
    // Set by Next once a step comes back short; dropping the query makes the following Next return
    // false at once.
    if (m_atEnd) {
        // Every step was read: nothing more to run.
        m_query.reset();
        return true;
    }
    QVariantList values;
    const QString sql = m_table->ReadStatement(m_filter, values);
    // A statement of its own, not a kept one: the reads of referenced records that run while the
    // rows are taken would otherwise reuse or drop it. The next step of a keyset read runs it again.
    if (!m_query || m_query->lastQuery() != sql) {
        // Prepared again only when the text changed; otherwise the prepared statement is reused
        // with new bound values.
        m_query = std::make_unique<QSqlQuery>(connection->NewQuery());
        if (!m_query->prepare(sql)) {
            ErrString = FailureText() + Connection::ErrorText(m_query->lastError());
            return false;
        }
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        m_query->bindValue(static_cast<int>(i), values.at(i));
    }
    if (!m_query->exec()) {
        ErrString = FailureText() + Connection::ErrorText(m_query->lastError());
        return false;
    }
    const std::vector<int> *columns = nullptr;
    // Fills m_codeColumn and columns, which is indexed by field position; an unstored field's slot
    // gets column -1.
    m_table->ColumnLayout(*m_query, m_codeColumn, columns);
    m_slots.clear();
    for (const auto &field : *m_table->Fields()) {
        const size_t index = m_slots.size();
        const int column = field->IsStored() && index < columns->size() ? (*columns)[index] : -1;
        m_slots.push_back({field, column, field->mType()->Code()});
    }
    if (m_codeColumn < 0) {
        ErrString = FailureText() + QStringLiteral("нет столбца 'Code'");
        return false;
    }
    for (const Slot &slot : m_slots) {
        // A stored field with no column would only read as an empty value through StoredSlot, so
        // Open fails instead.
        if (slot.Field->IsStored() && slot.Column < 0) {
            ErrString = FailureText() + QStringLiteral("нет столбца '") + slot.Field->mName() + QLatin1Char('\'');
            return false;
        }
    }
    const auto key = m_filter ? m_filter->KeyField(Connection::CurrentDialect()) : nullptr;
    // m_keyIndex is the key field's zero-based slot index; with no key field the read is one step
    // with no limit.
    m_keyColumn = key ? m_slots[static_cast<size_t>(m_filter->m_keyIndex)].Column : -1;
    m_stepLimit = key ? m_filter->m_keyLimit : 0;
    m_stepRows = 0;
    return true;
}

bool RecordReader::Next(QString &ErrString)
{
    if (!m_query) {
        return false;
    }
    if (m_query->next()) {
        if (m_stepLimit > 0 && ++m_stepRows == m_stepLimit) {
            // The step's last row: the next step reads on after it.
            m_filter->SetAfter(m_query->value(m_keyColumn), Code());
        }
        return true;
    }
    if (m_query->lastError().isValid()) {
        ErrString = FailureText() + Connection::ErrorText(m_query->lastError());
    } else {
        // With a limit of 500, a step ending at 320 rows is the last, while one ending at exactly
        // 500 is not, and the next Open reads on from the recorded key. A failed read leaves
        // m_atEnd as it was.
        m_atEnd = m_stepLimit == 0 || m_stepRows < m_stepLimit;
    }
    m_query->finish();
    return false;
}

bool RecordReader::AtEnd() const
{
    return m_atEnd;
}

qint32 RecordReader::Code() const
{
    // Reads the current row, so it is valid only after Next has returned true.
    return m_query->value(m_codeColumn).toInt();
}

QVariant RecordReader::Value(qint32 Position) const
{
    const Slot *slot = StoredSlot(Position);
    return slot != nullptr ? slot->Field->ReadValue(m_query->value(slot->Column)) : QVariant();
}

double RecordReader::NumberAt(qint32 Position) const
{
    const Slot *slot = StoredSlot(Position);
    // The typed readers take the field's direct path only when the column type matches; any other
    // type goes through Value's general conversion.
    if (slot != nullptr && slot->Type == ftINT) {
        return slot->Field->ReadNumber(m_query->value(slot->Column));
    }
    return Value(Position).toDouble();
}

QString RecordReader::TextAt(qint32 Position) const
{
    const Slot *slot = StoredSlot(Position);
    if (slot != nullptr && slot->Type == ftVARCHAR) {
        return slot->Field->ReadText(m_query->value(slot->Column));
    }
    return Value(Position).toString();
}

QDateTime RecordReader::DateAt(qint32 Position) const
{
    const Slot *slot = StoredSlot(Position);
    if (slot != nullptr && (slot->Type == ftDATETIME || slot->Type == ftDATE)) {
        return slot->Field->ReadDate(m_query->value(slot->Column));
    }
    return Value(Position).toDateTime();
}

bool RecordReader::StoredDateAt(qint32 Position, DateParts &Parts) const
{
    const Slot *slot = StoredSlot(Position);
    // False for unstored positions and for any value ToStoredDateParts refuses.
    return slot != nullptr && slot->Field->mType()->ToStoredDateParts(m_query->value(slot->Column), Parts);
}

Currency RecordReader::MoneyAt(qint32 Position) const
{
    const Slot *slot = StoredSlot(Position);
    if (slot != nullptr && slot->Type == ftDOUBLE) {
        return slot->Field->ReadMoney(m_query->value(slot->Column));
    }
    return Value(Position).value<Currency>();
}

std::shared_ptr<DBField> RecordReader::MakeDBField(qint32 Position, QString &ErrString) const
{
    const auto index = static_cast<size_t>(Position - 1);
    // Unlike the typed readers, this also takes unstored fields and passes their column -1 on to
    // sysLoadFromDB.
    if (Position < 1 || index >= m_slots.size()) {
        return nullptr;
    }
    const Slot &slot = m_slots[index];
    auto field = std::make_shared<DBField>();
    field->Init(slot.Field);
    field->SetRecordCode(Code());
    if (!field->sysLoadFromDB(*m_query, slot.Column, ErrString)) {
        return nullptr;
    }
    return field;
}

const std::shared_ptr<Table> &RecordReader::Table() const
{
    return m_table;
}

QString RecordReader::FailureText() const
{
    return QStringLiteral("Ошибка при чтении строк таблицы '") + m_table->mName()
           + QStringLiteral("' (RecordReader): ");
}

const RecordReader::Slot *RecordReader::StoredSlot(qint32 Position) const
{
    const auto index = static_cast<size_t>(Position - 1);
    if (Position < 1 || index >= m_slots.size() || m_slots[index].Column < 0) {
        return nullptr;
    }
    return &m_slots[index];
}
} // namespace Rollstrake
