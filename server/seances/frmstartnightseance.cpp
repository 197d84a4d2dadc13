/*
 * Starts night seances on one or more computers at once, under a chosen night rate and desktop,
 * with one payment of one night's price per computer. RecalcNightPrice narrows the grid to allowed
 * computers, takes off those that m_written already holds, and sets m_nightPrice and the total
 * shown. OnApply recalculates at one moment, checks the choices, then PayAndWrite writes each
 * computer through WriteComputer in its own transaction and adds each success to m_written. After
 * a partial failure the dialog stays open, with the total recalculated for the computers left.
 * Start returns the written numbers through Written even when the dialog is cancelled.
 */
#include "seances/frmstartnightseance.h"

#include "ui_frmstartnightseance.h"

#include "clock.h"
#include "controls/focusvalidator.h"
#include "core/compbuttons.h"
#include "core/databaselink.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/night.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/seancearithmetic.h"
#include "core/widgets/desktopscombo.h"
#include "core/widgets/guihelpers.h"
#include "entitylib.h"
#include "seances/dialogsupport.h"
#include "seances/payandwrite.h"
#include "seances/selectcomputers.h"
#include "textdates.h"

#include <QSignalBlocker>

frmStartNightSeance::frmStartNightSeance(QWidget *Parent)
    : QDialog(Parent)
    , m_ui(new Ui::frmStartNightSeance)
{
    m_ui->setupUi(this);
    // The controls' own names; their members cannot carry the classes' names.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    m_ui->Rates->setObjectName(QStringLiteral("RatesList"));
    // The current moment is read at each click, so the filter follows the clock while the dialog
    // is open.
    const auto recalc = [this] {
        RecalcNightPrice(Clock::Now());
    };
    connect(m_ui->ComputersGrid, &ComputersButtons::ButtonClick, this, recalc);
    connect(m_ui->Rates, &RatesList::Click, this, recalc);
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmStartNightSeance::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmStartNightSeance::~frmStartNightSeance() = default;

bool frmStartNightSeance::Start(const std::shared_ptr<CompButtons> &Buttons, QList<qint32> &Written)
{
    // A null set is replaced by an empty one, so *m_buttons always has an object.
    m_buttons = Buttons ? Buttons : std::make_shared<CompButtons>();
    {
        const QSignalBlocker desktopsBlocker(m_ui->DesktopsList);
        const QSignalBlocker ratesBlocker(m_ui->Rates);
        FillDesktopsCombo(m_ui->DesktopsList, false);
        // The first desktop is preselected, so the desktop check in OnApply passes by default.
        if (m_ui->DesktopsList->count() > 0) {
            m_ui->DesktopsList->setCurrentIndex(0);
        }
        m_ui->Rates->FillRatesList(0, RatesList::NightRates);
    }
    // The grid is given its buttons only after the lists are filled; RecalcNightPrice then filters
    // them.
    m_ui->ComputersGrid->SetButtons(m_buttons);
    RecalcNightPrice(Clock::Now());
    CenterForm(this);
    exec();
    Written = m_written.Computers();
    return m_applied;
}

bool frmStartNightSeance::RecalcNightPrice(const QDateTime &Moment)
{
    const QDateTime moment = MomentOrNow(Moment);
    m_ui->NightDate->setText(DateToString(GetNightDate(moment), false, QStringLiteral("/")));
    // At night only, on computers whose night is free or whose reserve is used or lapsed, and which
    // run no seance.
    SelectComputers(*m_buttons, m_data, moment, true, false, true, true, false, false, false, true);
    // Computers already written by this dialog are taken off the grid, so a retry after a partial
    // failure does not charge for them again.
    m_written.TakeOff(*m_buttons);
    m_ui->ComputersGrid->Refresh();
    // Reset first, so every failure path leaves 0 behind for WriteComputer.
    m_nightPrice = 0;
    const qint32 rate = m_ui->Rates->Value();
    if (rate == 0) {
        ShowTotal(0);
        return true;
    }
    QString reason;
    const auto record = SeanceDialogs::FindRecord(QStringLiteral("Rates"), rate, reason);
    if (!record) {
        SeanceDialogs::ShowError(this, QStringLiteral("Тариф не найден: ") + reason);
        ShowTotal(0);
        return false;
    }
    const qint32 price = SeanceDialogs::NightPrice(*record);
    // At least 1, so with nothing selected the label still shows one night's price. For example, 3
    // computers at 400 give 1200, and none gives 400.
    const qint64 computers = qMax<qint64>(SeanceDialogs::SelectedComputers(*m_buttons).size(), 1);
    // Computed in qint64, so the product cannot overflow before the limit check.
    const qint64 total = price * computers;
    // The total is what the payment dialog takes: six digits.
    if (qAbs(total) > SeanceDialogs::MaxSum) {
        SeanceDialogs::ShowError(this, QStringLiteral("Сумма сеансов превышает 999 999 руб.!"));
        ShowTotal(0);
        return false;
    }
    m_nightPrice = price;
    // After the check, the total fits in qint32.
    ShowTotal(static_cast<qint32>(total));
    return true;
}

void frmStartNightSeance::ShowTotal(qint32 Total)
{
    m_total = Total;
    m_ui->Price->setText(QString::number(Total));
}

void frmStartNightSeance::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    const QDateTime now = Clock::Now();
    // The total as last shown, compared after the recalculation below.
    const qint32 seen = m_total;
    // Taken after the recalculation: a computer that is no longer allowed neither pays nor makes the
    // others pay its share.
    if (!RecalcNightPrice(now)) {
        return;
    }
    const QList<qint32> computers = SeanceDialogs::SelectedComputers(*m_buttons);
    if (computers.isEmpty()) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран компьютер!"));
        return;
    }
    if (m_ui->DesktopsList->currentIndex() < 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран рабочий стол!"));
        return;
    }
    if (m_ui->Rates->Value() == 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран тариф!"));
        return;
    }
    if (!SeanceDialogs::SumAsSeen(this, seen, m_total)) {
        return;
    }
    // The payment dialog takes the whole total, while each WriteComputer books m_nightPrice for
    // its own computer.
    m_applied = SeanceDialogs::PayAndWrite(
        this,
        m_total,
        computers,
        [&](qint32 Num, qint32 Card, QString &ErrString) { return WriteComputer(Num, now, Card, ErrString); },
        m_written);
    // On a failure, m_written already holds the computers written before it.
    if (m_applied) {
        accept();
        return;
    }
    // The total shown is now the rest's.
    RecalcNightPrice(Clock::Now());
}

// The desktop and rate are read from the controls at write time, and the checks in OnApply have
// made sure both are set.
bool frmStartNightSeance::WriteComputer(qint32 ComputerNum, const QDateTime &Now, qint32 Card, QString &ErrString) const
{
    const qint32 desktop = m_ui->DesktopsList->currentData().toInt();
    const qint32 rate = m_ui->Rates->Value();
    const SeanceDialogs::SeanceSpan span = SeanceDialogs::NightSeanceSpan(Now);
    const auto seance = SeanceDialogs::AddSeanceRecord(ComputerNum, desktop, rate, Now, span, ErrString);
    // The total shown is the night's price times the computers: each pays one night.
    qint32 cardPart = 0;
    // The payment is booked against the new seance, with 0 as the reserve. The && chain skips the
    // payment and the history once any step fails.
    return seance && PaySeance(seance->Code(), 0, Now, Card, m_nightPrice, cardPart, ErrString)
           && AddHistory(ComputerNum,
                         SeanceAddedHistoryText(SeanceStartKind::NightSeance,
                                                Now,
                                                span.End,
                                                span.Minutes,
                                                GetDesktopName(desktop),
                                                GetRateName(rate),
                                                m_nightPrice,
                                                cardPart),
                         ErrString);
}
