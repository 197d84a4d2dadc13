#include "clockreadings.h"

#include "wholefile.h"

#include <QFile>

namespace
{
const QString BootIdFile = QStringLiteral("/proc/sys/kernel/random/boot_id");
const QChar Separator = QLatin1Char(' ');
// Wall, UTC and boot clock, then the boot's identity when there is one; with a carry, the boot's
// identity ("-" for none) and the carry's.
constexpr qsizetype ClockFields = 3;
constexpr qsizetype CarriedFields = 5;
const QString NoBootId = QStringLiteral("-");
// A file of the readings is one short line; anything longer is not one.
constexpr qint64 MaxReadingsBytes = 256;

// What another boot still tells: the zone's change of offset, and how far the clock went back at
// least, if it now reads before Last (a moment of the previous run, on its offset).
qint64 MoveAcrossBoots(qint64 OffsetChangeMs, qint64 StartWallMs, const std::optional<qint64> &LastMs)
{
    if (!LastMs) {
        return OffsetChangeMs;
    }
    return OffsetChangeMs + qMin<qint64>(0, StartWallMs - OffsetChangeMs - *LastMs);
}
} // namespace

QString ClockReadings::ToText() const
{
    QStringList fields{QString::number(WallMs), QString::number(UtcMs), QString::number(BootMs)};
    // Without a carry the line stays as earlier versions wrote and read it.
    if (CarryId != 0) {
        fields << (BootId.isEmpty() ? NoBootId : BootId) << QString::number(CarryId);
    } else if (!BootId.isEmpty()) {
        fields.append(BootId);
    }
    return fields.join(Separator);
}

std::optional<ClockReadings> ClockReadings::FromText(const QString &Text)
{
    const QStringList fields = Text.split(Separator, Qt::SkipEmptyParts);
    if (fields.size() < ClockFields || fields.size() > CarriedFields) {
        return std::nullopt;
    }
    ClockReadings readings;
    bool wall = false;
    bool utc = false;
    bool boot = false;
    bool carry = fields.size() < CarriedFields;
    readings.WallMs = fields.at(0).toLongLong(&wall);
    readings.UtcMs = fields.at(1).toLongLong(&utc);
    readings.BootMs = fields.at(2).toLongLong(&boot);
    readings.BootId = fields.value(ClockFields);
    if (fields.size() == CarriedFields) {
        readings.CarryId = fields.at(CarriedFields - 1).toLongLong(&carry);
        carry = carry && readings.CarryId != 0;
        if (readings.BootId == NoBootId) {
            readings.BootId.clear();
        }
    }
    if (!wall || !utc || !boot || !carry) {
        return std::nullopt;
    }
    return readings;
}

QString CurrentBootId()
{
    // The same for the whole run.
    static const QString id = [] {
        QFile file(BootIdFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    }();
    return id;
}

qint64 MoveWhileStoppedMs(const std::optional<ClockReadings> &Stored,
                          const ClockReadings &Start,
                          const std::optional<qint64> &LatestBeginMs)
{
    if (!Stored) {
        return MoveAcrossBoots(0, Start.WallMs, LatestBeginMs);
    }
    if (!Start.BootId.isEmpty() && Stored->BootId == Start.BootId && Start.BootMs >= Stored->BootMs) {
        return (Start.WallMs - Stored->WallMs) - (Start.BootMs - Stored->BootMs);
    }
    const qint64 offsetChange = (Start.WallMs - Start.UtcMs) - (Stored->WallMs - Stored->UtcMs);
    const qint64 last = LatestBeginMs ? qMax(Stored->WallMs, *LatestBeginMs) : Stored->WallMs;
    return MoveAcrossBoots(offsetChange, Start.WallMs, last);
}

std::optional<ClockReadings> LatestReadings(const std::optional<ClockReadings> &File,
                                            const std::optional<ClockReadings> &Carried)
{
    if (!Carried || (File && File->CarryId == Carried->CarryId)) {
        return File;
    }
    return Carried;
}

bool StoreClockReadings(const QString &FileName, const ClockReadings &Readings, QString &ErrString)
{
    QString reason;
    if (!WholeFile::Save(FileName, Readings.ToText().toLatin1() + '\n', reason)) {
        ErrString = QStringLiteral("Ошибка записи файла '") + FileName + QStringLiteral("': ") + reason;
        return false;
    }
    return true;
}

std::optional<ClockReadings> LoadClockReadings(const QString &FileName, QString &ErrString)
{
    ErrString.clear();
    QFile file(FileName);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ErrString = QStringLiteral("Ошибка открытия файла '") + FileName + QStringLiteral("': ") + file.errorString();
        return std::nullopt;
    }
    auto readings = ClockReadings::FromText(QString::fromLatin1(file.read(MaxReadingsBytes)).trimmed());
    if (!readings) {
        ErrString = QStringLiteral("Файл '") + FileName + QStringLiteral("' повреждён");
    }
    return readings;
}
