/*
 * Changes the desktop, the rate or both on the seances running on the chosen computers, day or
 * night, and books what a new rate costs against what each seance has fully paid. Start marks the
 * computers that have a seance, shows the last chosen one's desktop and rate, and computes the
 * difference. Choosing computers or a rate, or ticking the rate box, recomputes it through
 * RecalcPriceDifference, which also disables computers whose difference cannot be read. OnApply
 * recomputes once more and hands the total to PayAndWrite, which calls WriteComputer for each
 * computer. Start returns true only when the desktop was changed, and it returns the computers
 * whose desktop was written.
 */
#include "seances/frmeditseanceprefs.h"

#include "ui_frmeditseanceprefs.h"

#include "clock.h"
#include "controls/focusvalidator.h"
#include "core/compbuttons.h"
#include "core/computerlookups.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/history.h"
#include "core/historytexts.h"
#include "core/payments.h"
#include "core/rates.h"
#include "core/widgets/desktopscombo.h"
#include "core/widgets/guihelpers.h"
#include "seances/dialogsupport.h"
#include "seances/payandwrite.h"
#include "seances/selectcomputers.h"

#include <QSignalBlocker>

#include <cstdlib>

namespace
{
// The same field names are used for reading the old values and for writing the new ones.
const QString RateField = QStringLiteral("Rate");
const QString DesktopField = QStringLiteral("Desktop");
} // namespace

frmEditSeancePrefs::frmEditSeancePrefs(QWidget *Parent)
    : QDialog(Parent)
    , m_ui(new Ui::frmEditSeancePrefs)
{
    m_ui->setupUi(this);
    // The controls' own names; their members cannot carry the classes' names.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    m_ui->Rates->setObjectName(QStringLiteral("RatesList"));
    // Room for any difference, so that the line does not shift as it changes.
    m_ui->PriceDifference->setMinimumWidth(
        m_ui->PriceDifference->fontMetrics().horizontalAdvance(QString::number(-SeanceDialogs::MaxSum)));
    const auto recalc = [this] {
        RecalcPriceDifference(Clock::Now());
    };
    connect(m_ui->ComputersGrid, &ComputersButtons::ButtonClick, this, recalc);
    connect(m_ui->Rates, &RatesList::Click, this, recalc);
    // Ticking the rate box opens the rate list and recomputes, because an unticked box shows a
    // difference of zero.
    connect(m_ui->chRate, &QCheckBox::clicked, this, [this] {
        UpdateEnabledInputs();
        RecalcPriceDifference(Clock::Now());
    });
    // A desktop change costs nothing, so this box only opens the list and nothing is recomputed.
    connect(m_ui->chDesktop, &QCheckBox::clicked, this, &frmEditSeancePrefs::UpdateEnabledInputs);
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmEditSeancePrefs::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmEditSeancePrefs::~frmEditSeancePrefs() = default;

bool frmEditSeancePrefs::Start(const std::shared_ptr<CompButtons> &Buttons, bool IsNight, QList<qint32> &Written)
{
    m_buttons = Buttons ? Buttons : std::make_shared<CompButtons>();
    m_isNight = IsNight;
    {
        const QSignalBlocker desktopsBlocker(m_ui->DesktopsList);
        const QSignalBlocker ratesBlocker(m_ui->Rates);
        FillDesktopsCombo(m_ui->DesktopsList, false);
        // The night flag picks which rates are listed. Filling runs with signals blocked, so that
        // it raises no recalculation before the grid has its buttons.
        m_ui->Rates->FillRatesList(0, IsNight ? RatesList::NightRates : RatesList::DayRates);
    }
    m_ui->ComputersGrid->SetButtons(m_buttons);
    const QDateTime now = Clock::Now();
    MarkComputers(now);
    // The last computer chosen shows its seance's desktop and rate.
    for (qint32 num : SeanceDialogs::SelectedComputers(*m_buttons)) {
        QString err;
        const auto seance = GetSeanceAt(num, now, err);
        LogDbError(QStringLiteral("Параметры сеанса на компьютере №") + QString::number(num), err);
        if (seance) {
            const QSignalBlocker blocker(m_ui->DesktopsList);
            m_ui->Rates->SetValue(IntValue(*seance, RateField));
            m_ui->DesktopsList->setCurrentIndex(
                FindListIndexByData(m_ui->DesktopsList, IntValue(*seance, DesktopField)));
        }
    }
    // The inputs are opened before the difference is computed, because the computation reads the
    // rate box's state.
    UpdateEnabledInputs();
    RecalcPriceDifference(now);
    exec();
    // Computers whose desktop was written are returned even when the dialog was cancelled after a
    // partial pass.
    Written = m_desktopWritten;
    return m_outcome == Outcome::DesktopApplied;
}

void frmEditSeancePrefs::MarkComputers(const QDateTime &Moment)
{
    MarkComputersWithSeance(*m_buttons, m_data, Moment, m_isNight);
    m_written.TakeOff(*m_buttons);
    m_ui->ComputersGrid->Refresh();
}

// A day rate prices the seance's own begin to end.
bool frmEditSeancePrefs::NewSum(const Rollstrake::DBRecord &Seance, qint32 &Sum, QString &ErrString) const
{
    const qint32 rate = m_ui->Rates->Value();
    if (!m_isNight) {
        return GetSumForDuration(rate,
                                 DateValueOf(Seance, QStringLiteral("BeginDate")),
                                 DateValueOf(Seance, QStringLiteral("EndDate")),
                                 Sum,
                                 ErrString);
    }
    // A night rate's price per hour is the price of the whole night, whatever the seance's length.
    const auto record = RecordByCode(QStringLiteral("Rates"), rate, ErrString);
    if (!record) {
        return false;
    }
    // The night price is the same whatever the seance's length.
    Sum = SeanceDialogs::NightPrice(*record);
    return true;
}

void frmEditSeancePrefs::UpdateEnabledInputs()
{
    m_ui->DesktopsList->setEnabled(m_ui->chDesktop->isChecked());
    m_ui->Rates->SetEnabled(m_ui->chRate->isChecked());
}

// Walks the grid's buttons by position instead of SelectedComputers, so that it can disable a
// button whose difference fails. A new sum of 300 against 250 paid adds 50. With the rate box
// unticked, no seance is read and zero is shown.
void frmEditSeancePrefs::RecalcPriceDifference(const QDateTime &Moment)
{
    MarkComputers(Moment);
    m_difference = 0;
    if (!m_ui->chRate->isChecked()) {
        m_ui->PriceDifference->setText(QStringLiteral("0"));
        return;
    }
    // For a day rate this stays true and the loop runs; a missing night rate leaves the loop unrun
    // and zero shown.
    bool nightRateFound = true;
    if (m_isNight) {
        QString err;
        nightRateFound = RecordByCode(QStringLiteral("Rates"), m_ui->Rates->Value(), err) != nullptr;
        if (!nightRateFound) {
            SeanceDialogs::ShowError(this, err.isEmpty() ? QStringLiteral("Не найден тариф!") : err);
        }
    }
    // Button positions run from 1 to Count inclusive.
    for (qsizetype i = 1; i <= m_buttons->Count() && nightRateFound; ++i) {
        if (!m_ui->ComputersGrid->ButtonSelected(i) || !m_ui->ComputersGrid->ButtonEnable(i)) {
            continue;
        }
        QString err;
        const auto seance = GetSeanceAt(m_ui->ComputersGrid->ButtonComputerNum(i), Moment, err);
        qint32 sum = 0;
        qint32 paid = 0;
        // The paid sum is read only once the new sum is known. An error from the lookup, the sum
        // or the paid sum all land in err.
        if (seance && NewSum(*seance, sum, err)) {
            paid = GetSeanceFullPaidSum(seance, err);
        }
        if (!err.isEmpty()) {
            // Its difference is unknown: it is no longer chosen, so nothing is paid for it.
            m_ui->ComputersGrid->SetButtonEnable(i, false);
            SeanceDialogs::ShowError(this, err);
            continue;
        }
        // A computer whose seance ended, with no error, adds nothing.
        if (seance) {
            m_difference += qint64(sum) - paid;
        }
    }
    m_ui->PriceDifference->setText(QString::number(m_difference));
}

void frmEditSeancePrefs::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    if (m_ui->DesktopsList->currentIndex() < 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран рабочий стол!"));
        return;
    }
    // At least one of the two boxes must be ticked.
    if (!m_ui->chDesktop->isChecked() && !m_ui->chRate->isChecked()) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не указаны изменения!"));
        return;
    }
    const QDateTime now = Clock::Now();
    // Recomputed at now, so that the total matches the moment of writing and computers that fail
    // drop out of it.
    RecalcPriceDifference(now);
    if (std::llabs(m_difference) > SeanceDialogs::MaxSum) {
        SeanceDialogs::ShowError(this, QStringLiteral("Разница в сумме превышает 999 999 руб.!"));
        return;
    }
    const auto write = [&](qint32 Num, qint32 Card, QString &ErrString) {
        return WriteComputer(Num, now, Card, ErrString);
    };
    const QList<qint32> chosen = SeanceDialogs::SelectedComputers(*m_buttons);
    // The cast follows the bound check above, so the difference fits in 32 bits.
    const bool applied = SeanceDialogs::PayAndWrite(this, static_cast<qint32>(m_difference), chosen, write, m_written);
    // m_desktopWritten gathers across passes, because Start returns it once the dialog closes.
    for (qint32 num : chosen) {
        // Written in this pass: the computers of earlier ones are no longer chosen.
        if (m_ui->chDesktop->isChecked() && m_written.Contains(num)) {
            m_desktopWritten.append(num);
        }
    }
    if (!applied) {
        // The difference shown is now the rest's.
        RecalcPriceDifference(Clock::Now());
        return;
    }
    // Only a desktop change makes Start report success.
    m_outcome = m_ui->chDesktop->isChecked() ? Outcome::DesktopApplied : Outcome::Applied;
    accept();
}

// The desktop field is set first. For a rate change the paid sum and new sum give the difference,
// which is paid before the rate field is set. The record is then updated, and a history line is
// added only when a value really changed.
bool frmEditSeancePrefs::WriteComputer(qint32 ComputerNum, const QDateTime &Now, qint32 Card, QString &ErrString) const
{
    const auto seance = GetSeanceAt(ComputerNum, Now, ErrString);
    // A seance that ended meanwhile is passed over.
    if (!seance) {
        return ErrString.isEmpty();
    }
    const qint32 oldDesktop = IntValue(*seance, DesktopField);
    const qint32 oldRate = IntValue(*seance, RateField);
    qint32 difference = 0;
    qint32 cardPart = 0;
    if (m_ui->chDesktop->isChecked()) {
        SetFieldValue(*seance, DesktopField, m_ui->DesktopsList->currentData().toInt());
    }
    if (m_ui->chRate->isChecked()) {
        const qint32 paid = GetSeanceFullPaidSum(seance, ErrString);
        if (!ErrString.isEmpty()) {
            return false;
        }
        qint32 sum = 0;
        if (!NewSum(*seance, sum, ErrString)) {
            // A failure without a message gets one, so the failure always carries text.
            if (ErrString.isEmpty()) {
                ErrString = QStringLiteral("Тариф не найден!");
            }
            return false;
        }
        // The difference is negative when the new rate costs less than what was fully paid.
        difference = sum - paid;
        if (!PaySeance(seance->Code(), 0, Now, Card, difference, cardPart, ErrString)) {
            return false;
        }
        SetFieldValue(*seance, RateField, m_ui->Rates->Value());
    }
    if (!seance->Update(ErrString)) {
        return false;
    }
    const qint32 newDesktop = IntValue(*seance, DesktopField);
    const qint32 newRate = IntValue(*seance, RateField);
    // For example, the desktop box ticked with the same desktop chosen and the rate box unticked
    // leaves no history.
    if (newDesktop == oldDesktop && newRate == oldRate) {
        return true;
    }
    // Each NameChange carries whether its value changed alongside the old and new names.
    const NameChange desktop{newDesktop != oldDesktop, GetDesktopName(oldDesktop), GetDesktopName(newDesktop)};
    const NameChange rate{newRate != oldRate, GetRateName(oldRate), GetRateName(newRate)};
    return AddHistory(ComputerNum, SeancePrefsChangedHistoryText(desktop, rate, difference, cardPart), ErrString);
}
