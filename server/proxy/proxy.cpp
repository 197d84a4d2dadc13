/*
 * Runs the relay: a PortAdmission accepts connections on the port under per-address and total
 * limits and calls back through the lambdas given in the constructor. Each admitted descriptor
 * becomes a RelayConnection stored in m_connections under an index from 1 to MaxConnectionIndex,
 * then connected to the outer proxy and wired. The host's decisions and the trace reach it only
 * through signals whose slots may reenter and change the table, so walks go over copied index
 * lists and look each pair up again. A pair leaves the table through Released, which frees its
 * index and its admission slot.
 */
#include "proxy/proxy.h"

#include "core/mainlog.h"
#include "proxy/relayconnection.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTcpSocket>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
constexpr qsizetype OverviewRuleLength = 45;
constexpr qint32 MaxPortNumber = 65535;

QString Num(qint64 Value)
{
    return QString::number(Value);
}

AdmissionTexts RelayTexts()
{
    return {
        .AddressReached = QStringLiteral("Прокси, порт {port}: адрес {address} держит предельное число соединений "
                                         "({number}), его новые соединения закрываются"),
        .OthersReached = QStringLiteral("Прокси, порт {port}: адреса не из клуба держат свою долю соединений "
                                        "({number}), их новые соединения закрываются"),
        .OthersLeft = QStringLiteral("Прокси, порт {port}: соединения с адресов не из клуба снова принимаются"),
        .ShareReached =
            QStringLiteral("Прокси, порт {port}: достигнут предел соединений ({number}), новые соединения закрываются"),
        .ShareLeft = QStringLiteral("Прокси, порт {port}: соединения снова принимаются"),
        .DescriptorsReached =
            QStringLiteral("Прокси, порт {port}: нет свободных дескрипторов, новые соединения закрываются"),
        .DescriptorsLeft = QStringLiteral("Прокси, порт {port}: дескрипторы снова есть, соединения снова принимаются"),
        .NoPeerAddress =
            QStringLiteral("Прокси, порт {port}: входящее соединение закрыто, адрес собеседника не прочитан"),
        .LimitUnread = QStringLiteral("Прокси: предел открытых файлов не прочитан: {reason}"),
        .SpareUnavailable = QStringLiteral("Прокси: {reason}"),
        .Reopened = QStringLiteral(
            "Прокси: прослушиватель порта {port} открыт заново после ошибки приёма соединений: {reason}"),
        .NotReopened = QStringLiteral(
            "Прокси: прослушиватель порта {port} не открыт заново: {error} (ошибка приёма соединений: {reason})"),
        .AcceptErrorTrace = QStringLiteral("(Listener_Error) {reason}"),
        .ClosedWaitingTrace =
            QStringLiteral("(Listener_Error) Нет свободных дескрипторов, закрыто коннекций: {number}"),
    };
}
} // namespace

// Admission counts two descriptors per pair, one for each socket. CountsAsClub asks the host
// through InternetAllowed, so a club address the host refuses now is limited like any other. Write
// goes straight to the main log, while Trace passes through LogMessage and so appears only while
// the trace is on.
Proxy::Proxy(QObject *parent)
    : QObject(parent)
    , m_admission({.ClubPerAddress = ClubConnectionsPerAddress,
                   .OtherPerAddress = OtherConnectionsPerAddress,
                   .MaxShare = MaxConnectionIndex,
                   .DescriptorsPerConnection = 2},
                  RelayTexts(),
                  {.Connection = [this](int Descriptor,
                                        const QString &Address) { return ConnectionRequest(Descriptor, Address); },
                   .CloseLeastActive = [this](const QString &Address) { return CloseLeastActive(Address); },
                   .Sweep = [this](qint64 NowMs) { Sweep(NowMs); },
                   .Write = &WriteMainLog,
                   .Trace = [this](const QString &Text) { LogMessage(Text, 0, TraceError); },
                   .CountsAsClub =
                       [this](const QString &Address) {
                           return MayUseInternet(Address);
                       }})
{
}

Proxy::~Proxy()
{
    // The host may be half gone: no trace and no event from here on.
    const QSignalBlocker blocker(this);
    Shutdown();
}

bool Proxy::Log() const
{
    return m_log;
}

void Proxy::SetLog(bool Log)
{
    m_log = Log;
}

qint32 Proxy::Port() const
{
    return m_port;
}

qint32 Proxy::ConnectTimeout() const
{
    return m_connectTimeout;
}

// Stored as given, with no range check; the new value is traced.
void Proxy::SetConnectTimeout(qint32 Seconds)
{
    m_connectTimeout = Seconds;
    LogMessage(QStringLiteral("ConnectTimeout=") + Num(Seconds), 0);
}

QString Proxy::OuterProxyIP() const
{
    return m_outerProxyIP;
}

void Proxy::SetOuterProxyIP(const QString &IP)
{
    m_outerProxyIP = IP;
    LogMessage(QStringLiteral("OuterProxyIP=") + IP, 0);
}

qint32 Proxy::OuterProxyPort() const
{
    return m_outerProxyPort;
}

void Proxy::SetOuterProxyPort(qint32 Port)
{
    m_outerProxyPort = Port;
    LogMessage(QStringLiteral("OuterProxyPort=") + Num(Port), 0);
}

QList<qint32> Proxy::ConnectionIndexes() const
{
    QList<qint32> indexes;
    for (const auto &entry : m_connections) {
        indexes.append(entry.first);
    }
    return indexes;
}

qsizetype Proxy::ParkedSockets() const
{
    return m_park.Count();
}

void Proxy::LogMessage(const QString &Text, qint32 Index, qint32 Type)
{
    if (m_log) {
        // Only while the trace is on; note that the signal takes Type before Index.
        emit Logging(Text, Type, Index);
    }
}

void Proxy::Trace(const QString &Text, qint32 Index, qint32 Type)
{
    LogMessage(Text, Index, Type);
}

// These four ask the host through a signal with an out-parameter; with no slot connected the
// default stands, so the internet is allowed and nothing is refused.
bool Proxy::MayUseInternet(const QString &ClientIP)
{
    bool allowed = true;
    emit InternetAllowed(ClientIP, allowed);
    return allowed;
}

bool Proxy::RefuseArrival(const QString &ClientIP)
{
    bool cancel = false;
    emit RequestArrived(ClientIP, cancel);
    return cancel;
}

bool Proxy::RefuseRequest(const QString &ClientIP, const QString &URL, qint32 Length)
{
    bool cancel = false;
    emit RequestedURL(ClientIP, URL, Length, cancel);
    return cancel;
}

bool Proxy::RefuseResponse(const QString &ClientIP, qint32 Length)
{
    bool cancel = false;
    emit ReceivedData(ClientIP, Length, cancel);
    return cancel;
}

// A port out of range is refused before admission is touched, and m_port is set either way.
// Success is read from description staying empty, not from a return value.
bool Proxy::Start(qint32 Port, QString &ErrString)
{
    LogMessage(QStringLiteral("Start, Port=") + Num(Port), 0);
    Shutdown();
    m_port = Port;
    QString description;
    if (Port < 0 || Port > MaxPortNumber) {
        description = QStringLiteral("недопустимый номер порта ") + Num(Port);
    } else {
        m_admission.Start(QHostAddress(QHostAddress::AnyIPv4), static_cast<quint16>(Port), description);
    }
    if (!description.isEmpty()) {
        ErrString = QStringLiteral("Ошибка инициализации: ") + description;
        LogMessage(QStringLiteral("Start: ") + description, 0, TraceError);
        return false;
    }
    LogMessage(QStringLiteral("Start: Completed!"), 0);
    return true;
}

// Listening stops first so no new pair is created while the existing ones are closed.
void Proxy::Shutdown()
{
    LogMessage(QStringLiteral("Shutdown"), 0);
    m_admission.Stop();
    CloseConnections();
    LogMessage(QStringLiteral("Shutdown: Completed!"), 0);
}

bool Proxy::IsActive() const
{
    return m_admission.IsListening();
}

void Proxy::SetClubAddresses(const QSet<QString> &Addresses)
{
    m_admission.SetClubAddresses(Addresses);
}

QSet<QString> Proxy::ClubAddresses() const
{
    return m_admission.ClubAddresses();
}

// Goes over a copy of the indexes because each kill may lead to Released erasing its entry.
void Proxy::CloseConnections()
{
    LogMessage(QStringLiteral("CloseConnections. Connections number=") + Num(qint64(m_connections.size())), 0);
    for (const qint32 index : ConnectionIndexes()) {
        KillConnection(index, KillMode::Both);
    }
    LogMessage(QStringLiteral("CloseConnections: Completed!"), 0);
}

// Returns false only when no pair was created; once one exists every outcome returns true, even a
// failed outer connect that kills it, so admission is told the connection was taken.
bool Proxy::ConnectionRequest(int Descriptor, const QString &Address)
{
    LogMessage(QStringLiteral("Listener_ConnectionRequest"), 0);
    RelayConnection *connection = CreateConnection(Descriptor, Address);
    if (!connection) {
        return false;
    }
    // Held before the first trace line: its host may close the pair and wait, and the wait would
    // free it.
    const RelayConnection::Hold hold(*connection);
    LogConnectionStates();
    LogMessage(QStringLiteral("Listener_ConnectionRequest: NewIndex=") + Num(connection->Index()), 0);
    // The host of the trace may have shut the relay down or started it anew: the pair is gone.
    if (connection->IsUnloaded()) {
        return true;
    }
    QString errText;
    if (!ConnectOuter(*connection, errText)) {
        LogMessage(errText, 0, TraceError);
        connection->Kill(KillMode::Both);
        return true;
    }
    connection->Wire();
    LogMessage(QStringLiteral("Listener_ConnectionRequest: Completed!"), 0);
    connection->RelayIfConnected();
    return true;
}

// The socket lives in a unique_ptr so every failure path destroys it; ownership passes to the
// RelayConnection only when an index is free.
RelayConnection *Proxy::CreateConnection(int Descriptor, const QString &Address)
{
    auto socket = std::make_unique<QTcpSocket>();
    QString reason;
    if (socket->setSocketDescriptor(Descriptor)) {
        // Pairs that ended are found by their own events or by the sweep: an accept asks nothing of
        // the others.
        const qint32 index = GetFreeConnectionIndex();
        // 0 means every index up to MaxConnectionIndex is in use.
        if (index != 0) {
            auto *connection = new RelayConnection(index, socket.release(), Address, *this, this);
            m_connections.emplace(index, connection);
            return connection;
        }
        // The socket closes its descriptor as it goes.
        reason = QStringLiteral("Нет свободного номера коннекции");
    } else {
        reason = socket->errorString();
        // Qt closes the descriptor on some of its failures and leaves it open on others.
        if (::fcntl(Descriptor, F_GETFD) != -1) {
            ::close(Descriptor);
        }
    }
    socket.reset();
    LogMessage(QStringLiteral("(CreateConnection): ") + reason, 0, TraceError);
    return nullptr;
}

// Reuses the lowest freed index before growing m_nextIndex. Example: with 1 to 5 issued and 2
// freed, the call returns 2; with none freed it returns 6; once m_nextIndex passes 32767 it
// returns 0.
qint32 Proxy::GetFreeConnectionIndex()
{
    if (!m_freeIndexes.empty()) {
        const qint32 index = *m_freeIndexes.begin();
        m_freeIndexes.erase(m_freeIndexes.begin());
        return index;
    }
    if (m_nextIndex > MaxConnectionIndex) {
        return 0;
    }
    return m_nextIndex++;
}

// Example: m_nextIndex 6 with 2 and 4 free; freeing 5 drops 5 and then 4 from the set, leaving
// m_nextIndex 4 and the set holding only 2.
void Proxy::FreeIndex(qint32 Index)
{
    m_freeIndexes.insert(Index);
    // The free indexes at the top are not kept: the next new one is taken after the highest in use.
    while (!m_freeIndexes.empty() && *m_freeIndexes.rbegin() == m_nextIndex - 1) {
        m_freeIndexes.erase(std::prev(m_freeIndexes.end()));
        --m_nextIndex;
    }
}

bool Proxy::ConnectOuter(RelayConnection &Connection, QString &ErrText)
{
    const QString prefix = QStringLiteral("Ошибка открытия коннекции с прокси: ");
    // Checked before the pair is touched; the IP is passed trimmed, while the error text shows it
    // as stored.
    if (m_outerProxyIP.trimmed().isEmpty() || m_outerProxyPort <= 0 || m_outerProxyPort > MaxPortNumber) {
        ErrText = prefix + QStringLiteral("не задан адрес внешнего прокси (") + m_outerProxyIP + QLatin1Char(':')
                  + Num(m_outerProxyPort) + QLatin1Char(')');
        return false;
    }
    QString reason;
    if (!Connection.ConnectOuter(m_outerProxyIP.trimmed(),
                                 static_cast<quint16>(m_outerProxyPort),
                                 m_connectTimeout,
                                 reason)) {
        ErrText = prefix + reason;
        return false;
    }
    return true;
}

RelayConnection *Proxy::Find(qint32 Index) const
{
    const auto found = m_connections.find(Index);
    // Null for an index with no pair.
    return found == m_connections.end() ? nullptr : found->second;
}

void Proxy::KillConnection(qint32 Index, KillMode Mode)
{
    // The kill line is logged first, then a gone line when the index has no pair.
    LogMessage(RelayConnection::KillLine(Index, Mode), Index);
    RelayConnection *connection = Find(Index);
    if (!connection) {
        LogMessage(RelayConnection::GoneLine(Index), Index);
        return;
    }
    connection->KillFound(Mode);
}

void Proxy::Released(const RelayConnection &Connection)
{
    // Erased before the index is freed, so a later pair given the same index never meets this
    // entry.
    m_connections.erase(Connection.Index());
    FreeIndex(Connection.Index());
    m_admission.Release(Connection.ClientIP());
}

// Among Address's pairs not yet unloaded, takes the one with the smallest ActiveMs; only a
// strictly smaller value replaces the choice, so ties keep the lowest index, the map being walked
// in order.
bool Proxy::CloseLeastActive(const QString &Address)
{
    RelayConnection *oldest = nullptr;
    for (const auto &[index, connection] : m_connections) {
        if (connection->ClientIP() == Address && !connection->IsUnloaded()
            && (!oldest || connection->ActiveMs() < oldest->ActiveMs())) {
            oldest = connection;
        }
    }
    if (!oldest) {
        return false;
    }
    oldest->Kill(KillMode::Both);
    return true;
}

void Proxy::Sweep(qint64 NowMs)
{
    // Each line goes to the host's trace, which may change the table: the walk is over a copy, and
    // the pair is closed only if it is still the one that expired.
    for (const qint32 index : ConnectionIndexes()) {
        // QPointer turns null if the pair is destroyed while its expiry line is traced, so Kill is
        // then skipped.
        const QPointer<RelayConnection> connection = Find(index);
        const QString expired = connection ? connection->Expired(NowMs) : QString();
        if (!expired.isEmpty()) {
            LogMessage(expired, index);
            if (connection) {
                connection->Kill(KillMode::Both);
            }
        } else if (connection && connection->Ended()) {
            // Both sides closed without a kill that could free the pair (after a socket error).
            KillConnection(index, KillMode::Tidy);
        } else if (connection) {
            // Pairs neither expired nor ended may hand their sockets to m_park when quiet.
            connection->ParkIfQuiet(NowMs, m_park);
        }
    }
}

void Proxy::LogConnectionStates()
{
    // Nothing is built or walked while the trace is off.
    if (!m_log) {
        return;
    }
    const QString rule(OverviewRuleLength, QLatin1Char('-'));
    LogMessage(rule, 0);
    LogMessage(QStringLiteral("Connections Number=") + Num(qint64(m_connections.size())) + QStringLiteral(": "), 0);
    // Each line goes to the host, which may change the table meanwhile: the walk is over a copy.
    for (const qint32 index : ConnectionIndexes()) {
        const RelayConnection *connection = Find(index);
        // A pair gone during the walk is shown as Closed.
        const auto state = connection ? connection->State() : RelayConnection::PairState::Closed;
        LogMessage(QStringLiteral("... ") + Num(index) + QStringLiteral(": State=") + Num(static_cast<qint32>(state)),
                   0);
    }
    LogMessage(rule, 0);
}
