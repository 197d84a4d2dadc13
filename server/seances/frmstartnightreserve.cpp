/*
 * Turns tonight's night reserve on a computer into a running night seance, charging what is left
 * of the night price after the reserve's prepayment. RefreshReserve narrows the grid to eligible
 * computers, finds the selected computer's reserve, and shows its nickname and the remaining sum
 * through ShowReserve, which also keeps m_reserve and m_price. OnApply refreshes at one moment,
 * checks that a reserve is chosen and that the sum is unchanged, then lets PayAndWrite call
 * WriteComputer. WriteComputer reads the reserve again, creates the seance, pays, and links the
 * seance to the reserve.
 */
#include "seances/frmstartnightreserve.h"

#include "ui_frmstartnightreserve.h"

#include "clock.h"
#include "controls/focusvalidator.h"
#include "core/compbuttons.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/night.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/seancearithmetic.h"
#include "core/widgets/guihelpers.h"
#include "seances/dialogsupport.h"
#include "seances/payandwrite.h"
#include "seances/selectcomputers.h"
#include "textdates.h"

#include <QSignalBlocker>

namespace
{
// Table and field names that both RefreshReserve and WriteComputer read.
const QString ReservesTable = QStringLiteral("NightReserves");
const QString SeanceField = QStringLiteral("Seance");
const QString RateField = QStringLiteral("Rate");
const QString DesktopField = QStringLiteral("Desktop");
} // namespace

frmStartNightReserve::frmStartNightReserve(QWidget *Parent)
    : QDialog(Parent)
    , m_ui(new Ui::frmStartNightReserve)
{
    m_ui->setupUi(this);
    // The grid's own name; its member cannot carry the class's name.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    // One computer at a time, because each computer has its own reserve and its own remaining sum.
    m_ui->ComputersGrid->SetSingleSelect(true);
    // Display only: the nickname comes from the reserve.
    m_ui->sNickname->SetEnabled(false);
    // Each click reads the clicked computer's reserve again, as of the moment of the click.
    connect(m_ui->ComputersGrid, &ComputersButtons::ButtonClick, this, [this] { RefreshReserve(Clock::Now()); });
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmStartNightReserve::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmStartNightReserve::~frmStartNightReserve() = default;

bool frmStartNightReserve::Start(const std::shared_ptr<CompButtons> &Buttons, const QDateTime &Moment)
{
    // A null set is replaced by an empty one, so *m_buttons always has an object.
    m_buttons = Buttons ? Buttons : std::make_shared<CompButtons>();
    m_ui->ComputersGrid->SetButtons(m_buttons);
    RefreshReserve(Moment);
    CenterForm(this);
    exec();
    return m_applied;
}

// Returns false only when a reserve exists but its rate or paid sum cannot be read. No selected
// computer, or no reserve on it, gives true with an empty display.
bool frmStartNightReserve::RefreshReserve(const QDateTime &Moment)
{
    const QDateTime moment = MomentOrNow(Moment);
    m_ui->NightDate->setText(DateToString(GetNightDate(moment), false, QStringLiteral("/")));
    // At night only, on computers with tonight's reserve, fully paid or not yet lapsed, that run no
    // seance.
    SelectComputers(*m_buttons, m_data, moment, true, true, false, true, false, false, false, true);
    m_ui->ComputersGrid->Refresh();
    // Cleared first, so every early return leaves no stale reserve. OnApply then refuses with its
    // "no reserve" message.
    ShowReserve(nullptr, 0);
    const qint32 num = m_ui->ComputersGrid->Value();
    if (num == 0) {
        return true;
    }
    std::shared_ptr<Rollstrake::DBRecord> reserve;
    // Only the reserve that comes back through the out parameter is used; the state returned is
    // ignored.
    GetNightState(num, moment, reserve);
    if (!reserve) {
        return true;
    }
    QString reason;
    // The rate is the one stored on the reserve, not anything chosen in this dialog.
    const auto rate = SeanceDialogs::FindRecord(QStringLiteral("Rates"), IntValue(*reserve, RateField), reason);
    if (!rate) {
        SeanceDialogs::ShowError(this, QStringLiteral("Тариф резерва не найден: ") + reason);
        return false;
    }
    // A prepayment that cannot be read is not taken for none: the customer would pay twice.
    QString err;
    const qint32 paid = GetNightReservePaidSum(reserve, err);
    if (!err.isEmpty()) {
        SeanceDialogs::ShowError(this, QStringLiteral("Оплата резерва не прочитана: ") + err);
        return false;
    }
    // The price charged is the rest of the night. For example, a night price of 500 with 200
    // prepaid gives 300; a reserve paid in full gives 0.
    ShowReserve(reserve, SeanceDialogs::NightPrice(*rate) - paid);
    return true;
}

// Called with nullptr and 0 to clear the display.
void frmStartNightReserve::ShowReserve(const std::shared_ptr<Rollstrake::DBRecord> &Reserve, qint32 Price)
{
    m_reserve = Reserve;
    m_price = Price;
    m_ui->Price->setText(QString::number(Price));
    // The nickname is set with its signals blocked, so setting it triggers no handlers.
    const QSignalBlocker blocker(m_ui->sNickname);
    m_ui->sNickname->SetValue(Reserve ? TextValue(*Reserve, QStringLiteral("Nickname")) : QString());
}

void frmStartNightReserve::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    // One moment for the refresh, the seance start and the payment.
    const QDateTime now = Clock::Now();
    // The sum the operator saw; the reserve is read again, and a sum changed meanwhile is shown first.
    const qint32 seen = m_price;
    // A failure here has already shown its box.
    if (!RefreshReserve(now)) {
        return;
    }
    if (m_ui->ComputersGrid->GetSelectedCount() == 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран компьютер!"));
        return;
    }
    if (!m_reserve) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран резерв ночи!"));
        return;
    }
    if (!SeanceDialogs::SumAsSeen(this, seen, m_price)) {
        return;
    }
    const qint32 price = m_price;
    // Only the code is kept: WriteComputer reads the reserve again after the payment box.
    const qint32 reserve = m_reserve->Code();
    m_applied = SeanceDialogs::PayAndWrite(this,
                                           price,
                                           m_ui->ComputersGrid->Value(),
                                           [&](qint32 Num, qint32 Card, QString &ErrString) {
                                               return WriteComputer(Num, reserve, now, price, Card, ErrString);
                                           });
    if (m_applied) {
        accept();
    }
}

// Runs inside the transaction that PayAndWrite's helper opens. A false return leaves nothing
// committed and hands ErrString back for display.
bool frmStartNightReserve::WriteComputer(qint32 ComputerNum,
                                         qint32 ReserveCode,
                                         const QDateTime &Now,
                                         qint32 Price,
                                         qint32 Card,
                                         QString &ErrString) const
{
    // Read again after the payment dialog: the reserve may have been activated meanwhile.
    const auto reserve = SeanceDialogs::FindRecord(ReservesTable, ReserveCode, ErrString);
    if (!reserve) {
        ErrString = QStringLiteral("Резерв ночи не найден: ") + ErrString;
        return false;
    }
    // A positive Seance field means this reserve already started a seance.
    if (IntValue(*reserve, SeanceField) > 0) {
        ErrString = QStringLiteral("Выбранный резерв ночи уже запущен!");
        return false;
    }
    const qint32 desktop = IntValue(*reserve, DesktopField);
    const qint32 rate = IntValue(*reserve, RateField);
    // The span gives the seance's end and length in minutes, which are used both for the record
    // and for the history text.
    const SeanceDialogs::SeanceSpan span = SeanceDialogs::NightSeanceSpan(Now);
    const auto seance = SeanceDialogs::AddSeanceRecord(ComputerNum, desktop, rate, Now, span, ErrString);
    qint32 cardPart = 0;
    // Here the payment is booked against the new seance, with 0 as the reserve. Price is the
    // remaining sum, not the full night.
    if (!seance || !PaySeance(seance->Code(), 0, Now, Card, Price, cardPart, ErrString)) {
        return false;
    }
    // Linking the seance is what the check at 593 finds next time, so each reserve starts only one
    // seance.
    SetFieldValue(*reserve, SeanceField, seance->Code());
    return reserve->Update(ErrString)
           && AddHistory(ComputerNum,
                         SeanceAddedHistoryText(SeanceStartKind::ReserveActivated,
                                                Now,
                                                span.End,
                                                span.Minutes,
                                                GetDesktopName(desktop),
                                                GetRateName(rate),
                                                Price,
                                                cardPart),
                         ErrString);
}
