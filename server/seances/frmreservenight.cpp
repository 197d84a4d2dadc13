/*
 * Books one computer for a chosen night under a night rate and takes the payment for it, either
 * the full night price or the rate's reserve prepayment. Start fills the computer grid, date,
 * desktops and rates, then runs the dialog modally. A date change picks the computers free that
 * night and the rate in force that day. UpdatePrice keeps m_price and the price label in step with
 * the rate and the prepayment choice. OnApply reads the price again, checks the choices and hands
 * payment and writing to PayAndWrite, which calls WriteReserve for the selected computer inside a
 * transaction. Start returns m_applied, which is set only when that whole chain succeeded.
 */
#include "seances/frmreservenight.h"

#include "ui_frmreservenight.h"

#include "clock.h"
#include "controls/focusvalidator.h"
#include "core/compbuttons.h"
#include "core/computerlookups.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/night.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/widgets/desktopscombo.h"
#include "core/widgets/guihelpers.h"
#include "generalhelpers.h"
#include "seances/dialogsupport.h"
#include "seances/payandwrite.h"
#include "seances/selectcomputers.h"

#include <QSignalBlocker>

namespace
{
// The length of "NightReserves.Nickname".
constexpr qint32 NicknameLength = 100;
} // namespace

frmReserveNight::frmReserveNight(QWidget *Parent)
    : QDialog(Parent)
    , m_ui(new Ui::frmReserveNight)
{
    m_ui->setupUi(this);
    // The controls' own names; their members cannot carry the classes' names.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    m_ui->Rates->setObjectName(QStringLiteral("RatesList"));
    // One computer per reserve, so the grid's Value() is the single computer number that OnApply
    // passes to PayAndWrite.
    m_ui->ComputersGrid->SetSingleSelect(true);
    // The nickname is capped at the column's length.
    m_ui->sNickname->SetMaxLength(NicknameLength);
    SeanceDialogs::SetUpRequiredDay(m_ui->NightDate);
    // Every input that can change the price recomputes it. The computer click does too, although
    // UpdatePrice reads only the rate and the prepayment choice.
    connect(m_ui->ComputersGrid, &ComputersButtons::ButtonClick, this, &frmReserveNight::UpdatePrice);
    connect(m_ui->Rates, &RatesList::Click, this, &frmReserveNight::UpdatePrice);
    connect(m_ui->opFullPrepay, &QRadioButton::clicked, this, &frmReserveNight::UpdatePrice);
    connect(m_ui->opReservePrepay, &QRadioButton::clicked, this, &frmReserveNight::UpdatePrice);
    // A date change is handled apart from the others because it changes both the computers on
    // offer and the rate.
    connect(m_ui->NightDate, &Date::Changed, this, &frmReserveNight::OnNightDateChanged);
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmReserveNight::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmReserveNight::~frmReserveNight() = default;

bool frmReserveNight::Start(const std::shared_ptr<CompButtons> &Buttons)
{
    // A null set is replaced by an empty one, so the *m_buttons in OnNightDateChanged always has
    // an object.
    m_buttons = Buttons ? Buttons : std::make_shared<CompButtons>();
    m_ui->ComputersGrid->SetButtons(m_buttons);
    // A night that has begun can still be reserved until it ends; none before it.
    const QDateTime tonight = GetNightDate(Clock::Now());
    m_ui->NightDate->SetMinimumDay(tonight);
    m_ui->NightDate->SetValue(tonight);
    {
        // With signals blocked, filling the lists triggers no price updates on half-filled data;
        // the price is computed once at 270.
        const QSignalBlocker desktopsBlocker(m_ui->DesktopsList);
        const QSignalBlocker ratesBlocker(m_ui->Rates);
        FillDesktopsCombo(m_ui->DesktopsList, false);
        m_ui->Rates->FillRatesList(0, RatesList::NightRates);
    }
    // The rate in force on the day chosen, at its midnight: night rates have no hours of their own.
    m_ui->Rates->SetValue(GetRateForTime(m_ui->NightDate->Day(), true));
    UpdatePrice();
    CenterForm(this);
    exec();
    // Stays false on Cancel and after any apply that failed.
    return m_applied;
}

// The moment that stands for the chosen night: a bound of the chosen day. Both the computer filter
// and WriteReserve's state check use it, so they judge the same night.
QDateTime frmReserveNight::NightMoment() const
{
    return GetDayBound(m_ui->NightDate->Day(), true);
}

// A rate that cannot be read is only logged, not shown in a box, because this runs from click
// handlers.
void frmReserveNight::UpdatePrice()
{
    QString err;
    const auto rate = RecordByCode(QStringLiteral("Rates"), m_ui->Rates->Value(), err);
    LogDbError(QStringLiteral("Цена резерва ночи"), err);
    // Reset first, so a failed lookup shows 0 rather than the previous rate's price.
    m_price = 0;
    if (rate) {
        // A reserve prepayment charges the rate's PrepaySum; a full prepayment charges the whole
        // night price.
        m_price = m_ui->opReservePrepay->isChecked() ? IntValue(*rate, QStringLiteral("PrepaySum"))
                                                     : SeanceDialogs::NightPrice(*rate);
    }
    m_ui->Price->setText(QString::number(m_price));
}

void frmReserveNight::OnNightDateChanged()
{
    // Only computers whose chosen night is free.
    SelectComputers(*m_buttons, m_data, NightMoment(), true, false, false, false, false, false, false, false);
    m_ui->ComputersGrid->Refresh();
    // The rate is reset to the one in force on the new day, which replaces whatever rate the
    // operator had picked before.
    m_ui->Rates->SetValue(GetRateForTime(m_ui->NightDate->Day(), true));
    UpdatePrice();
}

void frmReserveNight::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    // An apply stops if the focused input fails its own check.
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    // The sum the operator saw; the rate is read again, and a price changed meanwhile is shown first.
    const qint32 seen = m_price;
    // Run before any check, so even a refused apply leaves the current price on screen.
    UpdatePrice();
    if (m_ui->DesktopsList->currentIndex() < 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран рабочий стол!"));
        return;
    }
    if (m_ui->ComputersGrid->GetSelectedCount() == 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран компьютер!"));
        return;
    }
    // The trimmed nickname is written back into the field, because WriteReserve reads the field
    // rather than this local. For example, "  Ann " is stored as "Ann", and a nickname of spaces
    // only becomes empty and is refused below.
    const QString nickname = m_ui->sNickname->Value().trimmed();
    {
        const QSignalBlocker blocker(m_ui->sNickname);
        m_ui->sNickname->SetValue(nickname);
    }
    if (nickname.isEmpty()) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не указан псевдоним резервирующего лица!"));
        return;
    }
    // A rate value of 0 means no rate is chosen.
    if (m_ui->Rates->Value() == 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран тариф!"));
        return;
    }
    // One moment serves the checks, the payment and the history, so they all agree on which night
    // is "tonight".
    const QDateTime now = Clock::Now();
    const QDateTime tonight = GetNightDate(now);
    const QDateTime nightDate = GetNightDate(NightMoment());
    // The night now under way can be reserved only with full prepayment.
    if (nightDate == tonight && IsNightTime(now) && m_ui->opReservePrepay->isChecked()) {
        SeanceDialogs::ShowError(this,
                                 QStringLiteral("Текущую ночь можно зарезервировать только по полной предоплате!"));
        return;
    }
    // The dialog may have stayed open until the night chosen was over.
    if (nightDate < tonight) {
        SeanceDialogs::ShowError(this, QStringLiteral("Нельзя зарезервировать прошедшую ночь!"));
        return;
    }
    // If the price read again differs from the one the operator saw, SumAsSeen decides; a false
    // result keeps the dialog open.
    if (!SeanceDialogs::SumAsSeen(this, seen, m_price)) {
        return;
    }
    // Copied into a local for the lambda, which PayAndWrite runs before this call returns, so
    // capturing locals by reference is valid.
    const qint32 price = m_price;
    m_applied = SeanceDialogs::PayAndWrite(this,
                                           price,
                                           m_ui->ComputersGrid->Value(),
                                           [&](qint32 Num, qint32 Card, QString &ErrString) {
                                               return WriteReserve(Num, nightDate, now, price, Card, ErrString);
                                           });
    if (m_applied) {
        accept();
    }
}

// Runs for one computer inside the transaction that PayAndWrite's helper opens. On a false return,
// ErrString goes back to PayAndWrite, which shows it, and nothing is committed.
bool frmReserveNight::WriteReserve(qint32 ComputerNum,
                                   const QDateTime &NightDate,
                                   const QDateTime &Now,
                                   qint32 Price,
                                   qint32 Card,
                                   QString &ErrString) const
{
    // One reserve a computer and night; also refused once that night was used or has lapsed.
    std::shared_ptr<Rollstrake::DBRecord> taken;
    // The night's state is checked again at write time, so a reserve made elsewhere since the grid
    // was filled is refused.
    if (GetNightState(ComputerNum, NightMoment(), taken) != nsFree) {
        ErrString = QStringLiteral("Компьютер указанной ночью занят!");
        return false;
    }
    const auto reserve = SeanceDialogs::NewRecord(QStringLiteral("NightReserves"), ErrString);
    if (!reserve) {
        return false;
    }
    // The desktop code comes from the combo item's data, not from its index.
    const qint32 desktop = m_ui->DesktopsList->currentData().toInt();
    const qint32 rate = m_ui->Rates->Value();
    SetFieldValue(*reserve, QStringLiteral("NightDate"), NightDate);
    SetFieldValue(*reserve, QStringLiteral("Computer"), GetComputerCode(ComputerNum, false));
    SetFieldValue(*reserve, QStringLiteral("Nickname"), m_ui->sNickname->Value());
    SetFieldValue(*reserve, QStringLiteral("Desktop"), desktop);
    SetFieldValue(*reserve, QStringLiteral("Rate"), rate);
    // Stored as 1 for full prepayment and 0 for reserve prepayment.
    SetFieldValue(*reserve, QStringLiteral("IsFullPay"), m_ui->opFullPrepay->isChecked() ? 1 : 0);
    // PaySeance fills this with the part paid by card; the history text uses it.
    qint32 cardPart = 0;
    // The record must be written first: PaySeance needs its Code, passed as the reserve and with 0
    // as the seance. The && chain skips the payment and the history once any step fails.
    return reserve->Update(ErrString) && PaySeance(0, reserve->Code(), Now, Card, Price, cardPart, ErrString)
           && AddHistory(
               ComputerNum,
               NightReservedHistoryText(NightDate, GetDesktopName(desktop), GetRateName(rate), Price, cardPart),
               ErrString);
}
