/*
 * Changes the end of the seances already running on the chosen computers, and books the price
 * difference each one owes. The end is set either by a signed number of minutes added to each
 * duration or by one new end for all. Start marks the computers that have a seance, takes the rate
 * from the first chosen one and fills the inputs. Every time-side edit runs RecalcSeance, which
 * builds a SeanceChange per computer through MakeChange and shows the summed difference. Typed
 * money goes through RecalcFromPrice, which turns it into minutes and comes back by the same path.
 * OnApply recalculates, checks the sum the operator saw, and has PayAndWrite call WriteComputer
 * for each computer.
 */
#include "seances/frmalterseance.h"

#include "ui_frmalterseance.h"

#include "clock.h"
#include "controls/durationspinbox.h"
#include "controls/focusvalidator.h"
#include "core/compbuttons.h"
#include "core/computerlookups.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/seancearithmetic.h"
#include "entitylib.h"
#include "seances/dialogsupport.h"
#include "seances/payandwrite.h"
#include "seances/selectcomputers.h"

#include <QSignalBlocker>

#include <cstdlib>

namespace
{
QString ComputerText(qint32 Num)
{
    return QString::number(Num);
}
} // namespace

frmAlterSeance::frmAlterSeance(QWidget *Parent)
    : QDialog(Parent)
    , m_ui(new Ui::frmAlterSeance)
{
    m_ui->setupUi(this);
    // The grid's own name; its member cannot carry the class's name.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    // The duration input holds a signed change to each seance, so it shows its sign. It and the
    // price start locked: UpdateModeInputs opens the duration input and OnActiveSumClick opens the
    // price.
    m_ui->DurationTime->SetSignVisible(true);
    m_ui->DurationTime->SetEnabled(false);
    SeanceDialogs::SetUpRequiredDay(m_ui->DateTo);
    SeanceDialogs::SetUpSumInput(m_ui->Price, true);
    m_ui->Price->SetEnabled(false);

    // Every time-side edit recalculates the price from the inputs at the clock's current moment.
    const auto recalcFromTime = [this] {
        RecalcSeance(Clock::Now(), true);
    };
    connect(m_ui->ComputersGrid, &ComputersButtons::ButtonClick, this, recalcFromTime);
    connect(m_ui->DurationTime, &Duration::Changed, this, recalcFromTime);
    connect(m_ui->DateTo, &Date::Changed, this, recalcFromTime);
    connect(m_ui->TimeTo, &Time::Changed, this, recalcFromTime);
    connect(m_ui->DurationMode, &QRadioButton::clicked, this, &frmAlterSeance::OnModeClick);
    connect(m_ui->EndTimeMode, &QRadioButton::clicked, this, &frmAlterSeance::OnModeClick);
    // Both halves are set with their signals blocked, so the recalculation runs once, with the
    // same moment the inputs now show.
    connect(m_ui->SetNow, &QPushButton::clicked, this, [this] {
        const QDateTime now = Clock::Now();
        {
            const QSignalBlocker dateBlocker(m_ui->DateTo);
            const QSignalBlocker timeBlocker(m_ui->TimeTo);
            m_ui->DateTo->SetValue(now);
            m_ui->TimeTo->SetValue(now);
        }
        RecalcSeance(now, true);
    });
    connect(m_ui->ActiveSum, &QCheckBox::clicked, this, &frmAlterSeance::OnActiveSumClick);
    // A failed recalculation from the typed money sets Cancel, refusing the typed value.
    connect(m_ui->Price, &Numeric::Validate, this, [this](bool &Cancel) {
        Cancel = !RecalcSeance(Clock::Now(), false);
    });
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmAlterSeance::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmAlterSeance::~frmAlterSeance() = default;

bool frmAlterSeance::Start(const std::shared_ptr<CompButtons> &Buttons, QList<qint32> &Written)
{
    // A missing button set is replaced by an empty one, so the dereferences of m_buttons below
    // always have an object.
    m_buttons = Buttons ? Buttons : std::make_shared<CompButtons>();
    m_ui->ComputersGrid->SetButtons(m_buttons);
    const QDateTime now = Clock::Now();
    MarkComputers(now);
    const QList<qint32> chosen = SeanceDialogs::SelectedComputers(*m_buttons);
    // The rate of the first chosen computer's seance is used for every computer when money is
    // typed. With no computer chosen, m_rate keeps the value it had; with no seance found, it
    // becomes zero.
    if (!chosen.isEmpty()) {
        QString err;
        const auto seance = GetSeanceAt(chosen.first(), now, err);
        LogDbError(QStringLiteral("Тариф изменяемого сеанса"), err);
        m_rate = seance ? IntValue(*seance, QStringLiteral("Rate")) : 0;
    }
    {
        const QSignalBlocker dateBlocker(m_ui->DateTo);
        const QSignalBlocker timeBlocker(m_ui->TimeTo);
        m_ui->DateTo->SetValue(now);
        m_ui->TimeTo->SetValue(now);
    }
    // A free rate has no price to change, so the sum box cannot be ticked.
    m_ui->ActiveSum->setEnabled(!IsFreeRate(m_rate));
    // Runs the first recalculation and sets the price and end-mode inputs from the box's state;
    // UpdateModeInputs then opens the inputs of the checked mode.
    OnActiveSumClick();
    UpdateModeInputs();
    exec();
    Written = m_written.Computers();
    return m_applied;
}

// Marks the computers that have a seance at Moment, passing false where frmEditSeancePrefs passes
// its night flag. Computers written by an earlier pass of PayAndWrite are then taken off before
// the grid is redrawn.
void frmAlterSeance::MarkComputers(const QDateTime &Moment)
{
    MarkComputersWithSeance(*m_buttons, m_data, Moment, false);
    m_written.TakeOff(*m_buttons);
    m_ui->ComputersGrid->Refresh();
}

// A computer with no seance and no error leaves Change empty and returns true, so callers pass it
// over. An end before the begin, a price failure or a paid-sum error returns false with ErrString
// set.
bool frmAlterSeance::MakeChange(qint32 ComputerNum,
                                const QDateTime &Moment,
                                std::optional<SeanceChange> &Change,
                                QString &ErrString) const
{
    Change.reset();
    const auto seance = GetSeanceAt(ComputerNum, Moment, ErrString);
    if (!seance) {
        return ErrString.isEmpty();
    }
    SeanceChange change;
    change.Seance = seance;
    change.Begin = DateValueOf(*seance, QStringLiteral("BeginDate"));
    change.OldEnd = DateValueOf(*seance, QStringLiteral("EndDate"));
    change.Duration = IntValue(*seance, QStringLiteral("Duration"));
    if (m_ui->DurationMode->isChecked()) {
        // In duration mode the signed input is added to the stored duration in 64 bits. For
        // example, 90 stored and -30 typed give 60, and an end 60 minutes after Begin.
        change.NewDuration = Saturated32(qint64(change.Duration) + m_ui->DurationTime->Value());
        change.NewEnd = AddMinutes(change.Begin, change.NewDuration);
    } else {
        change.NewEnd = JoinDateTime(m_ui->DateTo->Day(), m_ui->TimeTo->Value());
        change.NewDuration = Saturated32(MinutesBetween(change.Begin, change.NewEnd));
    }
    // An end equal to the begin passes and gives a zero-minute seance.
    if (change.Begin > change.NewEnd) {
        ErrString = QStringLiteral("Время окончания сеанса на компьютере №") + ComputerText(ComputerNum)
                    + QStringLiteral(" раньше времени начала!");
        return false;
    }
    QString err;
    // The error goes to a local string, so that it can be prefixed with the computer's number.
    if (!GetSumForDuration(IntValue(*seance, QStringLiteral("Rate")),
                           change.Begin,
                           change.NewEnd,
                           change.NewSum,
                           err)) {
        ErrString = QStringLiteral("Компьютер №") + ComputerText(ComputerNum) + QStringLiteral(": ") + err;
        return false;
    }
    // A failure of the paid sum is seen only in ErrString, so ErrString is checked straight after.
    change.Paid = GetSeancePaidSum(seance, ErrString);
    if (!ErrString.isEmpty()) {
        return false;
    }
    Change = change;
    return true;
}

// FromTime false means the price was typed, and the call goes through RecalcFromPrice, which ends
// by calling back here with true. Otherwise each chosen computer adds NewSum minus Paid: two
// seances paid 100 each, newly priced 150 and 120, give 70. A negative total means the new prices
// are below what was paid.
bool frmAlterSeance::RecalcSeance(const QDateTime &Moment, bool FromTime)
{
    MarkComputers(Moment);
    if (!FromTime) {
        if (IsFreeRate(m_rate)) {
            SeanceDialogs::ShowError(this, QStringLiteral("Изменение цены при установленном бесплатном тарифе!"));
            return false;
        }
        return RecalcFromPrice(Moment);
    }
    // The sum is kept in 64 bits so that many computers cannot wrap it before the bound check.
    qint64 total = 0;
    for (qint32 num : SeanceDialogs::SelectedComputers(*m_buttons)) {
        std::optional<SeanceChange> change;
        QString err;
        if (!MakeChange(num, Moment, change, err)) {
            SeanceDialogs::ShowError(this, err);
            return false;
        }
        if (change) {
            total += qint64(change->NewSum) - change->Paid;
        }
    }
    // Shown as it is paid: a difference beyond six digits is refused, not cut.
    if (std::llabs(total) > SeanceDialogs::MaxSum) {
        SeanceDialogs::ShowError(this, QStringLiteral("Разница в сумме превышает 999 999 руб.!"));
        return false;
    }
    // The price is written with its signals blocked, so that setting it raises nothing back into
    // this path.
    const QSignalBlocker blocker(m_ui->Price);
    m_ui->Price->SetValue(Currency(static_cast<qint32>(total)));
    return true;
}

// The typed amount is split over the chosen computers, each share rounded up, and added to what
// each seance has paid. The rate then gives the duration for that target. For example, 100 typed
// over three computers gives a share of 34, and a seance paid 200 targets 234.
bool frmAlterSeance::RecalcFromPrice(const QDateTime &Moment)
{
    // In end mode the end is typed, so a price cannot set it.
    if (m_ui->EndTimeMode->isChecked()) {
        SeanceDialogs::ShowError(this, QStringLiteral("Пересчёт даты окончания после изменения цены запрещён!"));
        return false;
    }
    const QList<qint32> computers = SeanceDialogs::SelectedComputers(*m_buttons);
    // There is at least one share, so an empty selection divides by one instead of zero.
    const qint32 shares = qMax(static_cast<qint32>(computers.size()), 1);
    const qint32 extra = SeanceDialogs::RoundedUpRoubles(m_ui->Price->Value() / Currency(shares));
    qint32 delta = 0;
    for (qint32 num : computers) {
        QString err;
        const auto seance = GetSeanceAt(num, Moment, err);
        if (!seance) {
            if (!err.isEmpty()) {
                SeanceDialogs::ShowError(this, err);
                return false;
            }
            continue;
        }
        const qint64 target = qint64(GetSeancePaidSum(seance, err)) + extra;
        if (!err.isEmpty()) {
            SeanceDialogs::ShowError(this, err);
            return false;
        }
        // A negative target means the refund asked for is larger than what the seance has paid.
        if (target < 0) {
            SeanceDialogs::ShowError(this,
                                     QStringLiteral("Продолжительность сеанса на компьютере №") + ComputerText(num)
                                         + QStringLiteral(" отрицательная!"));
            return false;
        }
        qint32 minutes = 0;
        if (!GetDurationForSum(m_rate, Saturated32(target), minutes, err)) {
            SeanceDialogs::ShowError(this, err);
            return false;
        }
        // One delta is applied to every seance, so only the change with the largest size is kept.
        const qint64 change = qint64(minutes) - IntValue(*seance, QStringLiteral("Duration"));
        // The largest change wins; the first one on ties.
        if (std::llabs(change) > std::llabs(delta)) {
            // The bound is checked only for a change that is about to replace the delta.
            if (std::llabs(change) > DurationSpinBox::MaxMinutes) {
                SeanceDialogs::ShowError(this, QStringLiteral("Длительность сеанса слишком велика!"));
                return false;
            }
            delta = static_cast<qint32>(change);
        }
    }
    {
        const QSignalBlocker blocker(m_ui->DurationTime);
        // The delta is written with the input's signal blocked. The explicit call below then shows
        // the real difference for that delta, which can differ from the amount typed.
        m_ui->DurationTime->SetValue(delta);
    }
    return RecalcSeance(Moment, true);
}

void frmAlterSeance::UpdateModeInputs()
{
    // Only the checked mode's inputs are open; SetNow belongs to end mode.
    m_ui->DurationTime->SetEnabled(m_ui->DurationMode->isChecked());
    const bool byEnd = m_ui->EndTimeMode->isChecked();
    m_ui->DateTo->SetEnabled(byEnd);
    m_ui->TimeTo->SetEnabled(byEnd);
    m_ui->SetNow->setEnabled(byEnd);
}

void frmAlterSeance::OnModeClick()
{
    UpdateModeInputs();
    RecalcSeance(Clock::Now(), true);
}

void frmAlterSeance::OnActiveSumClick()
{
    // Recalculates first, so that the price shows the difference for the current times before it
    // may be opened for typing.
    RecalcSeance(Clock::Now(), true);
    const bool bySum = m_ui->ActiveSum->isChecked();
    // Money buys minutes, never a new end.
    if (bySum && m_ui->EndTimeMode->isChecked()) {
        m_ui->DurationMode->setChecked(true);
        OnModeClick();
    }
    m_ui->EndTimeMode->setEnabled(!bySum);
    m_ui->Price->SetEnabled(bySum);
}

void frmAlterSeance::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    // Money or minutes being typed are taken and recalculated first.
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    // Calculated again as it is booked: a rate price or a seance may have changed what was shown.
    const qint32 seen = SeanceDialogs::WholeValue(m_ui->Price);
    const QDateTime now = Clock::Now();
    // The total is compared with the one recalculated at now; a false from SumAsSeen stops the
    // booking.
    if (!RecalcSeance(now, true) || !SeanceDialogs::SumAsSeen(this, seen, SeanceDialogs::WholeValue(m_ui->Price))) {
        return;
    }
    // Every computer is written with the same now, so each seance is found and priced at one
    // moment.
    m_applied = SeanceDialogs::PayAndWrite(
        this,
        SeanceDialogs::WholeValue(m_ui->Price),
        SeanceDialogs::SelectedComputers(*m_buttons),
        [&](qint32 Num, qint32 Card, QString &ErrString) { return WriteComputer(Num, now, Card, ErrString); },
        m_written);
    if (m_applied) {
        accept();
        return;
    }
    // The difference shown is now the rest's. Lost meanwhile, the connection has had its box: the
    // values stay as they were.
    if (!Rollstrake::Root::IsConnectionLost()) {
        RecalcSeance(Clock::Now(), true);
    }
}

// Rebuilds the change at Now instead of reusing the shown one, so each computer pays its own new
// sum minus paid. The fields are set, the difference paid, the record updated and the history
// added, and each step stops the chain on failure.
bool frmAlterSeance::WriteComputer(qint32 ComputerNum, const QDateTime &Now, qint32 Card, QString &ErrString) const
{
    std::optional<SeanceChange> change;
    if (!MakeChange(ComputerNum, Now, change, ErrString)) {
        return false;
    }
    // A seance that ended meanwhile is passed over.
    if (!change) {
        return true;
    }
    // The difference is negative when the new end costs less than what was paid.
    const qint32 difference = change->NewSum - change->Paid;
    SetFieldValue(*change->Seance, QStringLiteral("EndDate"), change->NewEnd);
    SetFieldValue(*change->Seance, QStringLiteral("Duration"), change->NewDuration);
    qint32 cardPart = 0;
    // The history takes the old duration from Begin and OldEnd, not from the stored Duration.
    return PaySeance(change->Seance->Code(), 0, Now, Card, difference, cardPart, ErrString)
           && change->Seance->Update(ErrString)
           && AddHistory(ComputerNum,
                         SeanceEndChangedHistoryText(change->OldEnd,
                                                     change->NewEnd,
                                                     Saturated32(MinutesBetween(change->Begin, change->OldEnd)),
                                                     change->NewDuration,
                                                     difference,
                                                     cardPart),
                         ErrString);
}
