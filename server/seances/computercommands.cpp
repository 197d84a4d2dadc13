/*
 * Turns each computer tile's menu signals into seance, night-reserve and reboot commands run
 * against the database and the club's computers. ConnectTile routes every signal through one gate
 * that runs the action only while DatabaseLink::ForOperator() holds, with the tile's current
 * computer number. Most commands build a button set with Offer, open a dialog on it, write records
 * inside a Rollstrake::Transaction and then refresh the affected tiles with RefreshTiles. Reboot
 * and shutdown instead emit Reboot with each chosen online computer's IP. Because dialogs and
 * sends run events, tiles are looked up again after each wait rather than held.
 */
#include "seances/computercommands.h"

#include "clock.h"
#include "core/clockmoves.h"
#include "core/compbuttons.h"
#include "core/computerlookups.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/night.h"
#include "core/rates.h"
#include "core/seancearithmetic.h"
#include "core/widgets/messagebox.h"
#include "entitylib.h"
#include "generalhelpers.h"
#include "seances/computercontrol.h"
#include "seances/computersframe.h"
#include "seances/dialogsupport.h"
#include "seances/frmaddseance.h"
#include "seances/frmalterseance.h"
#include "seances/frmeditseanceprefs.h"
#include "seances/frmmoveseance.h"
#include "seances/frmreservenight.h"
#include "seances/frmselectcomputers.h"
#include "seances/frmstartnightreserve.h"
#include "seances/frmstartnightseance.h"
#include "seances/selectcomputers.h"
#include "seances/tiledecision.h"

#include <QPointer>

// Parented to the panel, which therefore deletes it; Data is held by reference and must outlive
// this object.
ComputerCommands::ComputerCommands(ComputersFrame &Panel, SeanceData &Data)
    : QObject(&Panel)
    , m_panel(Panel)
    , m_data(Data)
{
}

void ComputerCommands::ConnectTile(ComputerControl *Control)
{
    // The connections go with the tile, so the tile is there whenever one of them runs.
    const auto num = [Control] {
        // The number is read when a command runs, not when it is connected, so the action gets
        // whatever number the tile has at that moment.
        return Control->Tile().ComputerNum();
    };
    // Every command reads or writes the database: while it is away, one box says so instead.
    const auto command = [this, Control, num](auto Signal, auto Action) {
        // The arguments are taken by reference, so an action whose parameter is qint32 & or bool &
        // binds to the signal's own argument.
        connect(Control, Signal, this, [num, Action](auto &...Arguments) {
            if (DatabaseLink::ForOperator()) {
                Action(num(), Arguments...);
            }
        });
    };
    command(&ComputerControl::QueryToAddSeance, [this](qint32 Num) { AddSeance(Num); });
    command(&ComputerControl::QueryToAlterSeance, [this](qint32 Num) { AlterSeance(Num); });
    command(&ComputerControl::QueryToEditSeancePrefs, [this](qint32 Num) { EditSeancePrefs(Num); });
    command(&ComputerControl::QueryToMoveSeance,
            [this](qint32 Num, qint32 &SeanceCode) { MoveSeance(Num, SeanceCode); });
    command(&ComputerControl::QueryToBreakStopSeance,
            [this](qint32 Num, bool &IsBreak) { BreakStopSeance(Num, IsBreak); });
    command(&ComputerControl::QueryToRebootShutdown,
            [this](qint32 Num, bool &IsShutdown) { RebootShutdown(Num, IsShutdown); });
    command(&ComputerControl::QueryToReserveNight, [this](qint32 Num) { ReserveNight(Num); });
    command(&ComputerControl::QueryToBreakReserveNight, [this](qint32 Num) { BreakReserveNight(Num); });
    command(&ComputerControl::QueryToStartReservedNight, [this](qint32 Num) { StartReservedNight(Num); });
    command(&ComputerControl::QueryToStartReservedSeance, [this](qint32 Num) { StartReservedSeance(Num); });
}

void ComputerCommands::AddSeance(qint32 Index)
{
    // Whatever computers the dialog reports in written are reloaded; smNone adds no seance mark.
    const auto buttons = Offer(Index, Clock::Now(), {.CheckSeance = true});
    frmAddSeance dialog(&m_panel);
    QList<qint32> written;
    dialog.Start(buttons, written);
    RefreshTiles(written, smNone);
}

void ComputerCommands::AlterSeance(qint32 Index)
{
    const auto buttons =
        Offer(Index, Clock::Now(), {.CheckSeance = true, .WantSeance = true, .CheckNightSeance = true});
    frmAlterSeance dialog(&m_panel);
    QList<qint32> written;
    dialog.Start(buttons, written);
    // Altered seances are also marked with smTimes before their tiles reload.
    RefreshTiles(written, smTimes);
}

void ComputerCommands::EditSeancePrefs(qint32 Index)
{
    const QDateTime now = Clock::Now();
    QString err;
    // The seance is read first to learn whether it is a night seance: that choice sets
    // WantNightSeance and is passed to the dialog. A missing seance stops here, with a box only
    // when err says why.
    const auto seance = GetSeanceAt(Index, now, err);
    if (!seance) {
        ShowFailure(err);
        return;
    }
    const bool night = IsNightSeance(seance);
    const auto buttons =
        Offer(Index,
              now,
              {.CheckSeance = true, .WantSeance = true, .CheckNightSeance = true, .WantNightSeance = night});
    frmEditSeancePrefs dialog(&m_panel);
    // Only a new desktop must reach the clients at once; a new rate is seen at the next refresh.
    QList<qint32> newDesktop;
    dialog.Start(buttons, night, newDesktop);
    RefreshTiles(newDesktop, smDesktop);
}

void ComputerCommands::MoveSeance(qint32 Index, qint32 SeanceCode)
{
    frmMoveSeance dialog(&m_panel);
    const qint32 target = dialog.Start(Index, SeanceCode);
    // No target computer means nothing was moved: no history entry and no refresh.
    if (target <= 0) {
        return;
    }
    // The history entry goes to the source computer, Index.
    AddHistory(Index, SeanceMovedHistoryText(target));
    // The target takes the seance's traffic over from the source tile, which saves it first.
    RefreshTiles({target, Index}, smNone);
}

void ComputerCommands::BreakStopSeance(qint32 Index, bool IsBreak)
{
    // Taken before the confirmation: a seance that ends while it is open is not extended.
    const QDateTime now = Clock::Now();
    const auto buttons = Offer(Index, now, {.CheckSeance = true, .WantSeance = true});
    // Clock moves counted before the dialog opens, to measure any that happen while it is open.
    const qint64 carried = CarriedClockMoves();
    frmSelectComputers dialog(&m_panel);
    if (!dialog.Start(IsBreak ? QStringLiteral("Отмена сеансов") : QStringLiteral("Завершение сеансов"), buttons)) {
        return;
    }
    // A move of the clock while it was open moved the seances: the moment goes with them.
    QString err;
    if (!FollowClockMove(err)) {
        ShowFailure(err);
        return;
    }
    // Example: now 12:00:00, carried 100 before and 160 after the dialog gives a moment of
    // 12:01:00, a 60-second shift.
    const QDateTime moment = now.addSecs(CarriedClockMoves() - carried);
    for (qint32 num : SeanceDialogs::SelectedComputers(*buttons)) {
        // The first computer that fails stops the loop; computers already ended stay ended.
        if (!EndSeance(num, moment, IsBreak)) {
            return;
        }
    }
}

bool ComputerCommands::EndSeance(qint32 Num, const QDateTime &Moment, bool IsBreak)
{
    QString err;
    const auto seance = GetSeanceAt(Num, Moment, err);
    if (!seance) {
        // No seance any more: the next computer; one that cannot be read stops the command.
        ShowFailure(err);
        return err.isEmpty();
    }
    if (!EndSeanceRecord(Num, seance, IsBreak, err)) {
        ShowFailure(err);
        return false;
    }
    // A cancelled seance is deleted, so its tile only reloads; an ended one is also marked
    // smTimes.
    RefreshTiles({Num}, IsBreak ? smNone : smTimes);
    return true;
}

bool ComputerCommands::EndSeanceRecord(qint32 Num,
                                       const std::shared_ptr<Rollstrake::DBRecord> &Seance,
                                       bool IsBreak,
                                       QString &ErrString)
{
    // The delete or update and its history entry commit together; the && chain stops at the first
    // failing step, with ErrString set and Commit never reached.
    Rollstrake::Transaction transaction;
    if (!transaction.Begin(ErrString)) {
        return false;
    }
    if (IsBreak) {
        return DeleteSeance(Seance->Code(), ErrString) && AddHistory(Num, SeanceCancelledHistoryText(), ErrString)
               && transaction.Commit(ErrString);
    }
    // Never past the seance's own end, which may have come while the confirmation was open.
    QDateTime end = qMin(Clock::Now(), DateValueOf(*Seance, QStringLiteral("EndDate")));
    qint32 minutes = 0;
    // The duration in minutes is computed from the seance's begin up to the chosen end, and both
    // end and duration are then written back to the record.
    CompleteSeanceTimes(DateValueOf(*Seance, QStringLiteral("BeginDate")), end, minutes);
    SetFieldValue(*Seance, QStringLiteral("EndDate"), end);
    SetFieldValue(*Seance, QStringLiteral("Duration"), minutes);
    return Seance->Update(ErrString) && AddHistory(Num, SeanceEndedHistoryText(), ErrString)
           && transaction.Commit(ErrString);
}

void ComputerCommands::RebootShutdown(qint32 Index, bool IsShutdown)
{
    // Only online computers are offered, not an Offer set, so no seance or night rule limits the
    // choice.
    const auto buttons = m_panel.GetOnlineButtons();
    PreSelect(*buttons, Index);
    frmSelectComputers dialog(&m_panel);
    if (!dialog.Start(IsShutdown ? QStringLiteral("Выключить компьютеры") : QStringLiteral("Перегрузить компьютеры"),
                      buttons)) {
        return;
    }
    for (qint32 num : SeanceDialogs::SelectedComputers(*buttons)) {
        // Each send waits with the events running: the tiles are looked up afresh.
        if (ComputerControl *control = m_panel.Control(num)) {
            QString ip = control->Tile().GetIP();
            // Local copies are emitted, so the signal gets variables of its own for each computer
            // rather than the tile's or the caller's.
            bool shutdown = IsShutdown;
            emit Reboot(ip, shutdown);
        }
    }
}

void ComputerCommands::ReserveNight(qint32 Index)
{
    const auto buttons = Offer(Index, Clock::Now(), {.CheckNight = true});
    frmReserveNight dialog(&m_panel);
    // Only a confirmed dialog refreshes the selected computers.
    if (dialog.Start(buttons)) {
        RefreshTiles(SeanceDialogs::SelectedComputers(*buttons), smNone);
    }
}

void ComputerCommands::BreakReserveNight(qint32 Index)
{
    const QDateTime now = Clock::Now();
    // One moment, taken before the dialog, is used for every computer's reserve lookup.
    const auto buttons = Offer(Index, now, {.CheckNight = true, .WantReserve = true});
    frmSelectComputers dialog(&m_panel);
    if (!dialog.Start(QStringLiteral("Отмена резерва ночи"), buttons)) {
        return;
    }
    for (qint32 num : SeanceDialogs::SelectedComputers(*buttons)) {
        if (!CancelReserve(num, now)) {
            return;
        }
    }
}

bool ComputerCommands::CancelReserve(qint32 Num, const QDateTime &Moment)
{
    // Each computer's own: no earlier computer's reserve is removed or named again.
    std::shared_ptr<Rollstrake::DBRecord> reserve;
    // A computer with no reserve at that moment is skipped as done, so the loop goes on to the
    // next.
    GetNightState(Num, Moment, reserve);
    if (!reserve) {
        return true;
    }
    QString err;
    if (!RemoveReserve(Num, reserve->Code(), err)) {
        ShowFailure(err);
        return false;
    }
    RefreshTiles({Num}, smNone);
    return true;
}

bool ComputerCommands::RemoveReserve(qint32 Num, qint32 Reserve, QString &ErrString)
{
    // A missing table fails at once with DBTable's message, before any transaction begins.
    const auto reserves = DBTable(QStringLiteral("NightReserves"), ErrString);
    Rollstrake::Transaction transaction;
    // Its payments go with it.
    return reserves && transaction.Begin(ErrString) && reserves->Remove(Reserve, true, ErrString)
           && AddHistory(Num, NightReserveCancelledHistoryText(), ErrString) && transaction.Commit(ErrString);
}

void ComputerCommands::StartReservedNight(qint32 Index)
{
    const QDateTime now = Clock::Now();
    // Outside night time the command does nothing and shows no message.
    if (!m_data.IsNightTime(now)) {
        return;
    }
    const auto buttons =
        Offer(Index, now, {.CheckNight = true, .WantReserve = true, .CheckSeance = true, .OnlyAtNight = true});
    frmStartNightReserve dialog(&m_panel);
    if (dialog.Start(buttons, now)) {
        RefreshTiles(SeanceDialogs::SelectedComputers(*buttons), smNone);
    }
}

void ComputerCommands::StartReservedSeance(qint32 Index)
{
    const QDateTime now = Clock::Now();
    if (!m_data.IsNightTime(now)) {
        return;
    }
    const auto buttons =
        Offer(Index, now, {.CheckNight = true, .AllowUsedReserve = true, .CheckSeance = true, .OnlyAtNight = true});
    frmStartNightSeance dialog(&m_panel);
    QList<qint32> written;
    dialog.Start(buttons, written);
    RefreshTiles(written, smNone);
}

void ComputerCommands::ShutdownAll()
{
    if (MessageBox::Question(&m_panel, QStringLiteral("Внимание!"), QStringLiteral("Выключить все компьютеры?"))
        != QMessageBox::Yes) {
        return;
    }
    // Each send waits with the events running: tiles may go meanwhile.
    QList<QPointer<ComputerControl>> controls;
    for (ComputerControl *control : m_panel.Controls()) {
        controls.append(control);
    }
    for (const QPointer<ComputerControl> &control : controls) {
        // Tiles with no computer number, or offline, get nothing; an empty IP is also skipped
        // below.
        if (!control || control->Tile().ComputerNum() <= 0 || !control->Tile().IsOnline()) {
            continue;
        }
        QString ip = control->Tile().GetIP();
        bool shutdown = true;
        if (!ip.isEmpty()) {
            emit Reboot(ip, shutdown);
        }
    }
}

std::shared_ptr<CompButtons> ComputerCommands::Offer(qint32 Index, const QDateTime &Moment, const Rules &Allowed)
{
    // A fresh button set on each call: the rules enable or disable its computers before the
    // clicked one is pre-selected.
    const auto buttons = GetComputers();
    SelectComputers(*buttons,
                    m_data,
                    Moment,
                    Allowed.CheckNight,
                    Allowed.WantReserve,
                    Allowed.AllowUsedReserve,
                    Allowed.CheckSeance,
                    Allowed.WantSeance,
                    Allowed.CheckNightSeance,
                    Allowed.WantNightSeance,
                    Allowed.OnlyAtNight);
    PreSelect(*buttons, Index);
    return buttons;
}

void ComputerCommands::PreSelect(CompButtons &Buttons, qint32 Index)
{
    const auto clicked = Buttons.Item(MakeItemKey(Index));
    // The clicked computer is ticked only if the rules left it enabled, so a computer the command
    // may not touch is never pre-selected.
    if (clicked && clicked->Enabled()) {
        clicked->SetSelected(true);
    }
}

void ComputerCommands::RefreshTiles(const QList<qint32> &Computers, qint32 Mark)
{
    for (qint32 num : Computers) {
        // A refresh may wait in an event while tiles come and go: each is looked up afresh.
        if (ComputerControl *control = m_panel.Control(num)) {
            // smNone only reloads data; any other mark is passed to the tile as a seance change
            // first.
            if (Mark != smNone) {
                control->Tile().SeanceChanged(Mark);
            }
            control->Tile().RefreshData();
        }
    }
}

void ComputerCommands::ShowFailure(const QString &ErrString)
{
    // An empty message means there is nothing to report, such as a seance that no longer exists,
    // so no box appears.
    if (!ErrString.isEmpty()) {
        SeanceDialogs::ShowError(&m_panel, ErrString);
    }
}
