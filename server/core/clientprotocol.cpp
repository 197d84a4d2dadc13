/*
 * Sends requests to the client computers through the socket control. Each Dialog is wrapped in a
 * DialogGuard, which counts running dialogs and shows the wait cursor. Exchange repeats a request
 * after re-sending the client settings while a client asks for them. The send methods mark a
 * computer off line when it does not answer, and SetComputerState then checks whether that
 * computer's settings are stale and may send them. m_isClosing stops every send, m_querying keeps
 * a settings send from starting another state query, and m_stateReads reports database failures
 * behind the states.
 */
#include "core/clientprotocol.h"

#include "clock.h"
#include "core/backgrounderror.h"
#include "core/clientmessages.h"
#include "core/clientsettingtexts.h"
#include "core/clockmoves.h"
#include "core/computerlookups.h"
#include "core/computerstates.h"
#include "core/dbvalues.h"
#include "core/desktopdescription.h"
#include "core/errorbox.h"
#include "core/mainlog.h"
#include "core/settingsstore.h"
#include "datevalue.h"
#include "socketctl.h"

#include <QCursor>
#include <QGuiApplication>

namespace
{
// Used both when the computer number for an IP is 0 and when its record cannot be found.
QString NotFoundText(const QString &IP)
{
    return QStringLiteral("Компьютер с IP-адресом '") + IP + QStringLiteral("' не найден в базе!");
}

// The seance's end as it stands once a pending move of the clock is carried into the seances; false
// with the failure when the move or the seance cannot be read, or the seance is gone.
bool SeanceEndAfterMoves(qint32 SeanceCode, QDateTime &End, QString &ErrString)
{
    qint64 carried = 0;
    if (!FollowClockMove(ErrString, &carried)) {
        return false;
    }
    // When nothing was carried, End keeps the caller's value; otherwise the seance is re-read
    // because the carry may have moved its EndDate.
    if (carried == 0) {
        return true;
    }
    const auto seance = RecordByCode(QStringLiteral("Seances"), SeanceCode, ErrString);
    if (!seance) {
        // A lookup that finds no seance may leave ErrString empty, so a text is made here.
        if (ErrString.isEmpty()) {
            ErrString = QStringLiteral("сеанс ") + QString::number(SeanceCode) + QStringLiteral(" не найден!");
        }
        return false;
    }
    End = DateValueOf(*seance, QStringLiteral("EndDate"));
    return true;
}

std::shared_ptr<Rollstrake::DBRecord> ComputerByIP(const QString &IP, QString &ErrString)
{
    const auto table = DBTable(QStringLiteral("Computers"), ErrString);
    return table ? table->GetRecordByFieldValue(QStringLiteral("IP"), IP, ErrString) : nullptr;
}
} // namespace

// Counts a dialog in progress and shows the hourglass for as long as it lives.
class ClientProtocol::DialogGuard
{
public:
    // Override cursors stack, so nested dialogs each push one cursor and each destructor pops its
    // own.
    explicit DialogGuard(qint32 &Count)
        : m_count(Count)
    {
        ++m_count;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }

    ~DialogGuard()
    {
        QGuiApplication::restoreOverrideCursor();
        --m_count;
    }

    DialogGuard(const DialogGuard &) = delete;
    DialogGuard &operator=(const DialogGuard &) = delete;

private:
    // Refers to the protocol's counter, so a guard must not outlive the protocol.
    qint32 &m_count;
};

ClientProtocol::ClientProtocol(Pelloxan::Quorvhandler *Control, ComputerStates &States, QObject *parent)
    : QObject(parent)
    , m_control(Control)
    , m_states(States)
    , m_stateReads([](const QString &Line, bool Began) {
        // The reporter's lines go to the main log: as an error when Began is set, otherwise as
        // information.
        MainLog().Log(Line, Began ? Logger::KindError : Logger::KindInformation);
    })
{
}

ClientProtocol::~ClientProtocol() = default;

bool ClientProtocol::IsClosing() const
{
    return m_isClosing;
}

void ClientProtocol::SetClosing(bool Closing)
{
    m_isClosing = Closing;
}

qint32 ClientProtocol::DialogsInProgress() const
{
    return m_dialogsInProgress;
}

Pelloxan::MessagePackPtr
ClientProtocol::Dialog(const QString &IP, quint8 Header, const QString &Body, QString &ErrString)
{
    // m_control is a QPointer, so it becomes null once the socket control is destroyed; the result
    // is then a null answer with ErrString untouched, which callers treat as no answer.
    if (!m_control) {
        return nullptr;
    }
    DialogGuard guard(m_dialogsInProgress);
    const Pelloxan::MessagePackPtr request = m_control->MakeMessagePacketFromParts(Header, Body);
    return m_control->DialogMessage(IP, request, ErrString);
}

std::optional<qint32>
ClientProtocol::Exchange(const QString &IP, quint8 Header, const QString &Body, QString &ErrString)
{
    // resends counts the settings re-sends for this one message. For example, a client that
    // answers netAnswerNeedSettings three times gets the settings twice (resends 1 and 2); on the
    // third answer ResendSettingsFirst refuses and that value is returned.
    for (int resends = 0;;) {
        const Pelloxan::MessagePackPtr answer = Dialog(IP, Header, Body, ErrString);
        if (!answer) {
            return std::nullopt;
        }
        const qint32 value = AnswerValue(answer->Message());
        if (value != netAnswerNeedSettings || !ResendSettingsFirst(IP, resends)) {
            return value;
        }
    }
}

bool ClientProtocol::ResendSettingsFirst(const QString &IP, int &Resends)
{
    if (m_isClosing || Resends >= MaxSettingsResends) {
        return false;
    }
    ++Resends;
    QString err;
    // A failed settings send still lets the original message go again; failures with no text, such
    // as while closing, are not logged.
    if (!SendClientSettings(IP, err) && !err.isEmpty()) {
        MainLog().Log(QStringLiteral("Настройки клиента '") + IP + QStringLiteral("' не отправлены: ") + err,
                      Logger::KindError);
    }
    // Checked again after the send so that no repeat follows once closing has been set.
    return !m_isClosing;
}

qint32 ClientProtocol::GetClientState(const QString &IP)
{
    // An IP unknown to the database counts as off line without any dialog.
    if (m_isClosing || GetComputerNumByIP(IP) == 0) {
        return netStateOffline;
    }
    // Counted per IP because a settings send inside this exchange must see the query as running;
    // SendClientSettings then skips its own state query.
    ++m_querying[IP];
    // A client that does not answer is off line; why is in the socket control's log (-log).
    QString unanswered;
    const std::optional<qint32> value = Exchange(IP, netQueryUserState, QString(), unanswered);
    if (--m_querying[IP] == 0) {
        m_querying.remove(IP);
    }
    // A client that still asks for settings after the allowed re-sends counts as off line.
    return value && *value != netAnswerNeedSettings ? *value : netStateOffline;
}

bool ClientProtocol::FindComputerByIP(const QString &IP, QString &ErrString)
{
    const qint32 num = GetComputerNumByIP(IP);
    if (num == 0) {
        ErrString = NotFoundText(IP);
        return false;
    }
    // A known computer that is off line gives false with ErrString left empty.
    return m_states.UserState(num) != netStateOffline;
}

bool ClientProtocol::SendSeance(const QString &IP, const QString &Body, QString &ErrString)
{
    if (m_isClosing || !FindComputerByIP(IP, ErrString)) {
        return false;
    }
    const std::optional<qint32> value = Exchange(IP, netStartAlterSeance, Body, ErrString);
    if (!value) {
        // Setting off line skips the settings check in SetComputerState.
        SetComputerState(GetComputerNumByIP(IP), netStateOffline);
        return false;
    }
    if (*value != netAnswerDone) {
        ErrString = QStringLiteral("Клиент '") + IP + QStringLiteral("' не смог принять сеанс!");
        return false;
    }
    return true;
}

bool ClientProtocol::SendShutdownCommand(const QString &IP, bool Shutdown)
{
    if (m_isClosing || GetComputerNumByIP(IP) == 0) {
        return false;
    }
    // A client that does not answer is off line; why is in the socket control's log (-log).
    QString unanswered;
    const std::optional<qint32> value = Exchange(IP, netRebootShutdown, ShutdownBody(Shutdown), unanswered);
    if (!value) {
        SetComputerState(GetComputerNumByIP(IP), netStateOffline);
        return false;
    }
    return *value == netAnswerDone;
}

// The reads run in order and stop at the first one that sets ErrString.
bool ClientProtocol::ClientSettingsText(QString &Text, QString &ErrString)
{
    const QString password = GetConfigValue(QStringLiteral("AdminPassword"), ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    const QString tool = GetConfigValue(QStringLiteral("ExecutibleFile"), ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    const QString notice = GetClientsInfoString(ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    const QString autorun = GetAutorunListString(ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    Text = ClientSettingsBody(password, tool, notice, autorun);
    return true;
}

bool ClientProtocol::SendClientSettings(const QString &IP, QString &ErrString)
{
    if (m_isClosing) {
        return false;
    }
    const auto computer = ComputerByIP(IP, ErrString);
    if (!computer) {
        if (ErrString.isEmpty()) {
            ErrString = NotFoundText(IP);
        }
        return false;
    }
    const qint32 num = IntValue(*computer, QStringLiteral("Num"));
    // The computer takes the stamp of the settings it is sent, not the clock's: a save made meanwhile
    // is still newer than its copy, and no move of the clock makes a sent save look unsent or the
    // other way round. Settings never saved leave the clock's.
    QString stampError;
    // Read before the text is built and sent, so a save made after this point carries a later
    // stamp than the copy that goes out.
    const QDateTime stamp = GetClientSettingsStamp(stampError);
    // Settings that cannot be read are not sent at all: a client never gets wrong ones.
    QString text;
    if (!stampError.isEmpty()) {
        ErrString = stampError;
        return false;
    }
    if (!ClientSettingsText(text, ErrString)) {
        return false;
    }
    if (!Dialog(IP, netClientSettings, text, ErrString)) {
        SetComputerState(num, netStateOffline);
        return false;
    }
    // A computer thought off line is queried at once after it took settings, unless a state query
    // for this IP is already running.
    if (m_states.UserState(num) == netStateOffline && !m_querying.contains(IP)) {
        SetComputerState(num, GetClientState(IP));
    }
    // Re-read after the dialogs, so that edits made meanwhile are kept: only the stamp changes.
    if (!computer->Reload(ErrString)) {
        return false;
    }
    // An invalid stamp means the settings were never saved, so the clock's time is written
    // instead.
    SetFieldValue(*computer, QStringLiteral("LastSettingsUpdate"), stamp.isValid() ? stamp : Clock::Now());
    return computer->Update(ErrString);
}

void ClientProtocol::SetComputerState(qint32 ComputerNum, qint32 State)
{
    // Only states other than off line lead to a database read and a possible settings send, which
    // reports failures through boxes, not quietly.
    m_states.SetUserState(ComputerNum, State);
    if (State == netStateOffline) {
        return;
    }
    QString err;
    if (const auto computer = GetComputerRecord(ComputerNum, err)) {
        CheckClientSettings(*computer, false);
    } else if (!err.isEmpty()) {
        // The failure goes to m_stateReads, which is shared with CheckClientSettings.
        m_stateReads.Refused([&err]() -> QString { return QStringLiteral("SetComputerState: ") + err; });
    }
}

void ClientProtocol::CheckClientSettings(Rollstrake::DBRecord &Computer, bool Quiet)
{
    QString readError;
    const QDateTime stamp = GetClientSettingsStamp(readError);
    if (!readError.isEmpty()) {
        m_stateReads.Refused([&readError]() -> QString { return QStringLiteral("CheckClientSettings: ") + readError; });
        return;
    }
    // A successful stamp read marks the reads as served again; the text gets the number of refused
    // reports.
    m_stateReads.Served([](qint64 Refused) {
        return QStringLiteral("Состояние компьютеров снова читается из базы данных; не обработано за время сбоя: %1")
            .arg(Refused);
    });
    // A null stamp means the settings were never saved, so there is nothing to re-send.
    if (stamp.isNull()) {
        return;
    }
    QDateTime last = DateValueOf(Computer, QStringLiteral("LastSettingsUpdate"));
    // A computer never stamped compares as DateValue::Zero, so any saved stamp is newer than it
    // and the settings are sent.
    if (last.isNull()) {
        last = DateValue::Zero();
    }
    if (last >= stamp) {
        return;
    }
    QString err;
    // Success and failures without a text, such as while closing, end here silently.
    if (SendClientSettings(TextValue(Computer, QStringLiteral("IP")), err) || err.isEmpty()) {
        return;
    }
    if (Quiet) {
        MainLog().Log(err, Logger::KindError);
    } else {
        ReportBackgroundError(err);
    }
}

void ClientProtocol::BeginSeance(qint32 ComputerNum,
                                 qint32 SeanceCode,
                                 const QDateTime &EndDate,
                                 qint32 Desktop,
                                 bool WithDesktop,
                                 bool &Result)
{
    // Result stays false on every early return.
    Result = false;
    QString err;
    const auto computer = GetComputerRecord(ComputerNum, err);
    if (!computer) {
        if (!err.isEmpty()) {
            MainLog().Log(QStringLiteral("MainForm.MainFrame_BeginSeance: ") + err, Logger::KindError);
        }
        return;
    }
    // Told at the clock that reads the end: a move of the clock since the tile read the seance has
    // moved its end too.
    QDateTime end = EndDate;
    // end changes only when a pending carry has moved the seance.
    if (!SeanceEndAfterMoves(SeanceCode, end, err)) {
        MainLog().Log(QStringLiteral("MainForm.MainFrame_BeginSeance: ") + err, Logger::KindError);
        return;
    }
    // The client gets the seconds left from now to the end, for example 90 when the end is 90
    // seconds ahead; an end already passed gives a negative number.
    QString body = SeanceBody(SeanceCode, Clock::Now().secsTo(end));
    if (WithDesktop) {
        // Not sent with a desktop that cannot be read: the tile sends it again on a later refresh.
        QString description;
        if (!GetDesktopDescription(Desktop, description, err)) {
            MainLog().Log(QStringLiteral("MainForm.MainFrame_BeginSeance: ") + err, Logger::KindError);
            return;
        }
        body += description;
    }
    QString sendError;
    if (!SendSeance(TextValue(*computer, QStringLiteral("IP")), body, sendError)) {
        MainLog().Log(QStringLiteral("MainForm.MainFrame_BeginSeance(netStartAlterSeance): ") + sendError,
                      Logger::KindError);
        return;
    }
    Result = true;
}

void ClientProtocol::QueryUserState(const QString &IP, qint32 &State)
{
    State = GetClientState(IP);
}

void ClientProtocol::Reboot(const QString &IP, bool Shutdown)
{
    // The result is dropped; a client that does not answer has already been marked off line.
    SendShutdownCommand(IP, Shutdown);
}

void ClientProtocol::SendServerSettings(const QString &IP)
{
    QString err;
    if (!SendClientSettings(IP, err) && !err.isEmpty()) {
        // This request shows its failure in a box at once, while settings failures found by
        // CheckClientSettings go through the background queue.
        ShowError(err);
    }
}
