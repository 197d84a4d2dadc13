#include "core/computerlookups.h"

#include "core/clockmoves.h"
#include "core/dbvalues.h"
#include "core/errorbox.h"
#include "core/mainlog.h"
#include "core/seancearithmetic.h"

#include <QHash>
#include <QHostAddress>

namespace
{
const QString ComputersTable = QStringLiteral("Computers");
const QString SeancesTable = QStringLiteral("Seances");

// Keyed by the number itself: the key "C" and the number (MakeItemKey) names the same entry, and
// every refresh of every tile looks it up. The numbers by address are kept beside them: every chunk
// of a client's internet traffic asks for its computer.
struct ComputerCodeCache
{
    bool Filled = false;
    QHash<qint32, qint32> Codes;
    QHash<QString, qint32> NumsByIP;
    // Addresses of no computer, asked for since the cache was filled: a stranger's every request is
    // not a read of the whole table. Forgotten with the cache, when the computers change.
    QSet<QString> Unknown;
    // The change count of "Computers" that the cache was filled at.
    quint64 Changes = 0;
};

// Enough for every address of a club's network; a stranger past it costs a read again.
constexpr qsizetype MostUnknown = 4096;

ComputerCodeCache &Cache()
{
    static ComputerCodeCache cache;
    return cache;
}

quint64 ComputerChanges()
{
    QString ignored;
    const auto table = DBTable(ComputersTable, ignored);
    return table ? table->ChangeCount() : 0;
}

// Replaced only by a read that succeeded: while "Computers" cannot be read, the computers known stay
// known. A failure leaves its text in ErrString.
void RebuildCache(QString &ErrString)
{
    const quint64 changes = ComputerChanges();
    const auto records = AllRecords(ComputersTable, ErrString);
    if (!records) {
        return;
    }
    ComputerCodeCache cache;
    for (const auto &record : *records) {
        // The first record of a number, and of an address, wins.
        const qint32 num = IntValue(*record, QStringLiteral("Num"));
        if (!cache.Codes.contains(num)) {
            cache.Codes.insert(num, record->Code());
        }
        const QString ip = TextValue(*record, QStringLiteral("IP"));
        if (!cache.NumsByIP.contains(ip)) {
            cache.NumsByIP.insert(ip, num);
        }
    }
    cache.Filled = true;
    cache.Changes = changes;
    Cache() = std::move(cache);
}

// Whether an address the cache does not hold is looked for again: not while it is known to be no
// computer's and the computers have not changed since.
bool MustReadFor(const QString &IP)
{
    const ComputerCodeCache &cache = Cache();
    return !cache.Filled || !cache.Unknown.contains(IP) || cache.Changes != ComputerChanges();
}

// The first seance of the computer that has not ended at Moment and, with Begun, has begun by then.
std::shared_ptr<Rollstrake::DBRecord> FirstSeanceOf(qint32 Num, const QDateTime &Moment, bool Begun, QString &ErrString)
{
    ErrString.clear();
    // Read where a move of the clock put them, whatever the caller decides.
    if (!FollowClockMove(ErrString)) {
        return nullptr;
    }
    // Without this test an empty condition would drop out of the filter and find any computer's seance.
    const qint32 computer = GetComputerCode(Num, false);
    if (computer <= 0) {
        return nullptr;
    }
    const QDateTime t = MomentOrNow(Moment);
    const auto table = DBTable(SeancesTable, ErrString);
    if (!table) {
        return nullptr;
    }
    const auto filter = table->GetNewFilter();
    filter->Item(QStringLiteral("Computer"))->SetValue(computer);
    if (Begun) {
        const auto begin = filter->Item(QStringLiteral("BeginDate"));
        begin->SetCondition(Rollstrake::cLessOrEqual);
        begin->SetValue(t);
    }
    const auto end = filter->Item(QStringLiteral("EndDate"));
    end->SetCondition(Rollstrake::cMoreOrEqual);
    end->SetValue(t);
    const auto records = table->GetDBRecords(filter, ErrString);
    return records ? records->GetByIndex(1) : nullptr;
}
} // namespace

qint32 GetComputerCode(qint32 Num, bool Rebuild)
{
    if (!Cache().Filled || Rebuild) {
        QString err;
        RebuildCache(err);
        LogDbError(QStringLiteral("Список компьютеров"), err);
    }
    return Cache().Codes.value(Num, 0);
}

std::shared_ptr<Rollstrake::DBRecord> GetComputerRecord(qint32 Num, QString &ErrString)
{
    const qint32 code = GetComputerCode(Num, false);
    if (code <= 0) {
        return nullptr;
    }
    const auto table = DBTable(ComputersTable, ErrString);
    return table ? table->GetDBRecordByCode(code, ErrString) : nullptr;
}

qint32 GetFreeComputerNum()
{
    QString err;
    qint32 num = 1;
    while (GetComputerRecord(num, err)) {
        ++num;
    }
    if (!err.isEmpty()) {
        MainLog().Log(err, Logger::KindError);
    }
    return num;
}

qint32 GetComputerNumByIP(const QString &IP)
{
    ComputerCodeCache &cache = Cache();
    if (cache.Filled) {
        const auto found = cache.NumsByIP.constFind(IP);
        if (found != cache.NumsByIP.constEnd()) {
            return found.value();
        }
    }
    if (!MustReadFor(IP)) {
        return 0;
    }
    // An address not in the cache is read again, so a computer added meanwhile is found.
    QString err;
    RebuildCache(err);
    if (!err.isEmpty()) {
        ShowWarning(QStringLiteral("GetComputerNumByIP: Ошибка поиска компьютера по IP-адресу '") + IP
                        + QStringLiteral("': ") + err,
                    Logger::KindError,
                    false);
    }
    const qint32 num = Cache().NumsByIP.value(IP, 0);
    // Remembered whether the read told or failed: either way it is no computer known now, and a
    // failed read is not tried again for every request while the database is away.
    if (num == 0 && Cache().Unknown.size() < MostUnknown) {
        Cache().Unknown.insert(IP);
    }
    return num;
}

QString GetComputerIPByNum(qint32 Num)
{
    QString err;
    const auto record = GetComputerRecord(Num, err);
    if (record) {
        return TextValue(*record, QStringLiteral("IP"));
    }
    if (!err.isEmpty()) {
        ShowWarning(QStringLiteral("GetComputerIPByNum: Ошибка поиска компьютера по номеру '") + QString::number(Num)
                        + QStringLiteral("': ") + err,
                    Logger::KindError,
                    false);
    }
    return {};
}

QString GetComputerName(qint32 Num)
{
    QString err;
    const auto record = GetComputerRecord(Num, err);
    if (!record) {
        // The library gives no text for a code that finds nothing; the box still says what is wrong.
        ShowError(err.isEmpty() ? QStringLiteral("Компьютер №") + QString::number(Num) + QStringLiteral(" не найден!")
                                : err);
        return {};
    }
    const QString name = TextValue(*record, QStringLiteral("Name"));
    const QString number = QString::number(Num);
    return name.isEmpty() ? number : number + QStringLiteral(": ") + name;
}

std::optional<QSet<QString>> GetComputerIPs()
{
    QString err;
    const auto records = AllRecords(ComputersTable, err);
    if (!records) {
        LogDbError(QStringLiteral("GetComputerIPs"), err);
        return std::nullopt;
    }
    QSet<QString> addresses;
    for (const auto &record : *records) {
        const QString text = TextValue(*record, QStringLiteral("IP")).trimmed();
        // In the form a peer's address takes at its accept, whatever spacing was stored.
        const QHostAddress address(text);
        addresses.insert(address.protocol() == QAbstractSocket::IPv4Protocol ? address.toString() : text);
    }
    return addresses;
}

std::shared_ptr<CompButtons> GetComputers()
{
    auto buttons = std::make_shared<CompButtons>();
    QString err;
    const auto records = AllRecords(ComputersTable, err);
    if (!records) {
        LogDbError(QStringLiteral("GetComputers"), err);
        return buttons;
    }
    for (const auto &record : *records) {
        buttons->Add(IntValue(*record, QStringLiteral("Num")), true, false);
    }
    return buttons;
}

std::shared_ptr<Rollstrake::DBRecord> GetSeanceAt(qint32 Num, const QDateTime &Moment)
{
    QString err;
    const auto seance = GetSeanceAt(Num, Moment, err);
    LogDbError(QStringLiteral("GetSeanceAt"), err);
    return seance;
}

std::shared_ptr<Rollstrake::DBRecord> GetSeanceAt(qint32 Num, const QDateTime &Moment, QString &ErrString)
{
    return FirstSeanceOf(Num, Moment, true, ErrString);
}

std::shared_ptr<Rollstrake::DBRecord> GetSeanceFrom(qint32 Num, const QDateTime &Moment, QString &ErrString)
{
    return FirstSeanceOf(Num, Moment, false, ErrString);
}

qint32 GetSeanceCodeAt(qint32 Num, const QDateTime &Moment)
{
    const auto seance = GetSeanceAt(Num, Moment);
    return seance ? seance->Code() : 0;
}

void ShowWarning(const QString &Text, qint32 Kind, bool Show)
{
    MainLog().Log(Text, Logger::KindError);
    if (!Show) {
        return;
    }
    ShowBox(Kind == Logger::KindError ? BoxIcon::Critical : BoxIcon::Information, QStringLiteral("Внимание!"), Text);
}
