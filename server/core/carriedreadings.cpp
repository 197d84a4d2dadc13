/*
 * Keeps the clock readings of the last carry as text in one row of the Config table, found by its
 * FieldName and held in FieldValue. Loading parses that row. Storing reuses the row or creates it,
 * then updates it in whatever transaction the caller has open. NewCarryId supplies the identities
 * that the readings carry.
 */
#include "core/carriedreadings.h"

#include "core/dbvalues.h"
#include "entitylib.h"

#include <QRandomGenerator>

namespace
{
const QString ConfigTable = QStringLiteral("Config");
const QString NameField = QStringLiteral("FieldName");
const QString ValueField = QStringLiteral("FieldValue");
const QString ReadingsName = QStringLiteral("ClockReadings");

std::shared_ptr<Rollstrake::DBRecord> ReadingsRecord(QString &ErrString)
{
    const auto table = DBTable(ConfigTable, ErrString);
    return table ? table->GetRecordByFieldValue(NameField, ReadingsName, ErrString) : nullptr;
}
} // namespace

std::optional<ClockReadings> LoadCarriedReadings(QString &ErrString)
{
    ErrString.clear();
    const auto record = ReadingsRecord(ErrString);
    if (!record) {
        return std::nullopt;
    }
    auto readings = ClockReadings::FromText(TextValue(*record, ValueField));
    // Text that does not parse and a CarryId of 0 both count as damaged, since NewCarryId never
    // yields 0.
    if (!readings || readings->CarryId == 0) {
        ErrString = QStringLiteral("настройка '") + ReadingsName + QStringLiteral("' повреждена");
        return std::nullopt;
    }
    return readings;
}

bool StoreCarriedReadings(const ClockReadings &Readings, QString &ErrString)
{
    // An empty ErrString with a null record means the row is absent, so it is created; a set
    // ErrString means the lookup itself failed.
    auto record = ReadingsRecord(ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    if (!record) {
        const auto table = DBTable(ConfigTable, ErrString);
        record = table ? table->GetNewRecord() : nullptr;
        if (!record) {
            // Covers a table that gives no new record without saying why.
            if (ErrString.isEmpty()) {
                ErrString =
                    QStringLiteral("Невозможно создать запись настройки '") + ReadingsName + QStringLiteral("'!");
            }
            return false;
        }
        SetFieldValue(*record, NameField, ReadingsName);
    }
    SetFieldValue(*record, ValueField, Readings.ToText());
    return record->Update(ErrString);
}

// The shift leaves 0 to 2^62-1 and the +1 gives 1 to 2^62, which always fits a positive qint64.
qint64 NewCarryId()
{
    // Positive and never 0, which stands for no carry.
    return qint64(QRandomGenerator::system()->generate64() >> 2) + 1;
}
