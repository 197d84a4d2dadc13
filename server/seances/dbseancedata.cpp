#include "seances/dbseancedata.h"

#include "core/clockmoves.h"
#include "core/computerlookups.h"
#include "core/dbfault.h"
#include "core/dbvalues.h"
#include "core/mainlog.h"
#include "core/night.h"
#include "core/rates.h"
#include "core/settingsstore.h"
#include "entitylib.h"

#include <QElapsedTimer>

namespace
{
// The record, or none with a failed read logged under Where.
std::shared_ptr<Rollstrake::DBRecord> LoggedRecord(const QString &Where, const QString &TableName, qint32 Code)
{
    QString err;
    const auto record = RecordByCode(TableName, Code, err);
    LogDbError(Where, err);
    return record;
}

std::optional<SeanceData::Seance> ToSeance(const std::shared_ptr<Rollstrake::DBRecord> &record)
{
    if (!record) {
        return std::nullopt;
    }
    SeanceData::Seance seance;
    seance.Code = record->Code();
    seance.BeginDate = DateValueOf(*record, QStringLiteral("BeginDate"));
    seance.EndDate = DateValueOf(*record, QStringLiteral("EndDate"));
    seance.Downloaded = MoneyValue(*record, QStringLiteral("Downloaded"));
    seance.Uploaded = MoneyValue(*record, QStringLiteral("Uploaded"));
    seance.Desktop = IntValue(*record, QStringLiteral("Desktop"));
    seance.IsNight = IsNightSeance(record);
    seance.Record = record;
    return seance;
}

const QString SaveFailedText =
    QStringLiteral("При сохранении информации о доступе в интернет по сеансу произошла ошибка: ");

// Counters that will not be written: their figures go to the main log, or to the standard error
// when even the log cannot take them, so that they can still be entered by hand.
void LogUnwritten(qint32 Code, UnsavedTraffic::Counters Counters, const QString &Reason)
{
    const QString text = QStringLiteral("Не сохранена информация о доступе в интернет по сеансу ")
                         + QString::number(Code) + QStringLiteral(": загружено ") + Counters.Downloaded.ToString()
                         + QStringLiteral(" байт, отправлено ") + Counters.Uploaded.ToString()
                         + QStringLiteral(" байт (") + Reason + QStringLiteral(")");
    LogLoss(text);
}

SeanceData::NightInfo ToNightInfo(qint32 State, const std::shared_ptr<Rollstrake::DBRecord> &Reserve)
{
    SeanceData::NightInfo info;
    info.State = State;
    info.HasReserve = Reserve != nullptr;
    if (Reserve) {
        info.Nickname = TextValue(*Reserve, QStringLiteral("Nickname"));
    }
    return info;
}
} // namespace

QList<qint32> DbSeanceData::ComputerNums()
{
    QList<qint32> nums;
    QString error;
    const auto records = AllRecords(QStringLiteral("Computers"), error);
    LogDbError(QStringLiteral("Список компьютеров панели"), error);
    if (records) {
        for (const auto &record : *records) {
            nums.append(IntValue(*record, QStringLiteral("Num")));
        }
    }
    return nums;
}

void DbSeanceData::ComputersChanged()
{
    GetComputerCode(0, true);
}

bool DbSeanceData::ComputerExists(qint32 Num)
{
    QString error;
    const bool found = GetComputerRecord(Num, error) != nullptr;
    // A computer that cannot be read keeps its tile.
    LogDbError(QStringLiteral("Компьютер №") + QString::number(Num), error);
    return found || !error.isEmpty();
}

QString DbSeanceData::ComputerIP(qint32 Num)
{
    return GetComputerIPByNum(Num);
}

QString DbSeanceData::ComputerName(qint32 Num)
{
    return GetComputerName(Num);
}

std::optional<SeanceData::Seance> DbSeanceData::SeanceAt(qint32 Num, const QDateTime &Moment, QString &ErrString)
{
    return WithKeptTraffic(ToSeance(GetSeanceAt(Num, Moment, ErrString)));
}

std::optional<SeanceData::Seance> DbSeanceData::SeanceFrom(qint32 Num, const QDateTime &Moment, QString &ErrString)
{
    return ToSeance(GetSeanceFrom(Num, Moment, ErrString));
}

std::optional<SeanceData::Seance> DbSeanceData::FindSeance(qint32 Code, QString &ErrString)
{
    return WithKeptTraffic(ToSeance(RecordByCode(QStringLiteral("Seances"), Code, ErrString)));
}

std::optional<SeanceData::Seance> DbSeanceData::WithKeptTraffic(std::optional<Seance> Seance) const
{
    if (Seance) {
        if (const auto kept = m_unsaved.Find(Seance->Code)) {
            Seance->Downloaded = kept->Downloaded;
            Seance->Uploaded = kept->Uploaded;
        }
    }
    return Seance;
}

bool DbSeanceData::TakeSeanceRetold(qint32 Code)
{
    return ::TakeSeanceRetold(Code);
}

std::optional<bool> DbSeanceData::DesktopAllowsInternet(qint32 Desktop)
{
    const auto record = LoggedRecord(QStringLiteral("DesktopAllowsInternet"), QStringLiteral("Desktops"), Desktop);
    if (!record) {
        return std::nullopt;
    }
    return IntValue(*record, QStringLiteral("IsInternet")) > 0;
}

bool DbSeanceData::SaveSeanceTraffic(qint32 Code, Currency Downloaded, Currency Uploaded, QString &ErrString)
{
    const UnsavedTraffic::Counters counters{Downloaded, Uploaded};
    if (WriteTraffic(Code, counters, ErrString)) {
        const bool wasKept = m_unsaved.Find(Code).has_value();
        m_unsaved.Forget(Code);
        GiveUp(m_unsaved.Took(Code));
        WriteKept(wasKept ? 1 : 0, true);
        return true;
    }
    // A seance already refused for a reason of its own says nothing of the database.
    const UnsavedTraffic::Kept *kept = m_unsaved.Item(Code);
    const bool ownRefusal = kept && kept->Refusals > 0;
    const bool begins = !ownRefusal && m_unsaved.Refused();
    m_unsaved.Met(Code, DbFault::OfDatabase(ErrString));
    if (!m_unsaved.Keep(Code, counters, ErrString)) {
        LogUnwritten(Code, counters, ErrString);
        return false;
    }
    if (!begins) {
        ErrString.clear();
    }
    return false;
}

void DbSeanceData::WriteKeptTraffic()
{
    if (!m_unsaved.IsEmpty()) {
        WriteKept(0, false);
    }
}

void DbSeanceData::TrafficWritten(qint32 Code)
{
    m_unsaved.Forget(Code);
}

void DbSeanceData::ReleaseKeptTraffic()
{
    WriteKeptTraffic();
    for (const auto &[code, kept] : m_unsaved.TakeAll()) {
        LogUnwritten(code, kept.Traffic, kept.Error);
    }
}

bool DbSeanceData::WriteTraffic(qint32 Code, UnsavedTraffic::Counters Counters, QString &ErrString)
{
    const auto record = RecordByCode(QStringLiteral("Seances"), Code, ErrString);
    if (!record) {
        // A seance removed meanwhile has no traffic to keep.
        return ErrString.isEmpty();
    }
    SetFieldValue(*record, QStringLiteral("Downloaded"), QVariant::fromValue(Counters.Downloaded));
    SetFieldValue(*record, QStringLiteral("Uploaded"), QVariant::fromValue(Counters.Uploaded));
    return record->Update(ErrString);
}

void DbSeanceData::GiveUp(const std::vector<qint32> &Seances)
{
    for (const qint32 code : Seances) {
        const UnsavedTraffic::Kept *kept = m_unsaved.Item(code);
        LogUnwritten(code, kept->Traffic, kept->Error);
        m_unsaved.Forget(code);
    }
}

void DbSeanceData::WriteKept(qsizetype Written, bool Takes)
{
    // A long list of kept seances goes on at the next call: the window is not held for it.
    QElapsedTimer slice;
    slice.start();
    for (const qint32 code : m_unsaved.TryOrder()) {
        if (slice.elapsed() >= SliceMs) {
            break;
        }
        const UnsavedTraffic::Counters counters = *m_unsaved.Find(code);
        QString error;
        if (WriteTraffic(code, counters, error)) {
            m_unsaved.Forget(code);
            ++Written;
            Takes = true;
            GiveUp(m_unsaved.Took(code));
            continue;
        }
        // The disk, the file, the connection: the database's fault, and every seance waits.
        const bool ofDatabase = DbFault::OfDatabase(error);
        // Refused before: its refusal says nothing new of the database.
        const bool known = m_unsaved.Item(code)->Failures > 0;
        // Refused while the database takes others around it: refused for a reason of its own, and
        // given up at a later write after a few such tries over a while, so that it is not kept to
        // the end.
        m_unsaved.Failed(code, error, ofDatabase);
        // Refused before any write went through: the database's fault, as far as is known. The
        // others wait for the next try, which begins with those that failed least.
        if (ofDatabase || (!Takes && !known)) {
            if (m_unsaved.Refused()) {
                MainLog().Log(SaveFailedText + error, Logger::KindError);
            }
            return;
        }
    }
    if (Takes && m_unsaved.Written()) {
        MainLog().Log(
            QStringLiteral("Информация о доступе в интернет по сеансам снова сохраняется; записана отложенная "
                           "по сеансам: ")
                + QString::number(Written),
            Logger::KindInformation);
    }
}

SeanceData::NightInfo DbSeanceData::NightState(qint32 Num, const QDateTime &Moment)
{
    std::shared_ptr<Rollstrake::DBRecord> reserve;
    return ToNightInfo(GetNightState(Num, Moment, reserve), reserve);
}

SeanceData::NightInfo
DbSeanceData::NightStateWith(qint32 Num, const QDateTime &Moment, const std::optional<Seance> &Running)
{
    std::shared_ptr<Rollstrake::DBRecord> reserve;
    return ToNightInfo(GetNightState(Num, Moment, Running && Running->IsNight, reserve), reserve);
}

bool DbSeanceData::IsNightTime(const QDateTime &Moment)
{
    return ::IsNightTime(Moment);
}

QString DbSeanceData::ConfigValue(const QString &Name)
{
    return GetConfigValue(Name);
}

std::optional<QString> DbSeanceData::ShortcutCaption(qint32 Code)
{
    const auto record = LoggedRecord(QStringLiteral("ShortcutCaption"), QStringLiteral("Shortcuts"), Code);
    if (!record) {
        return std::nullopt;
    }
    return TextValue(*record, QStringLiteral("Caption"));
}

bool DbSeanceData::DatabaseAway()
{
    return Rollstrake::Root::IsConnectionLost();
}
