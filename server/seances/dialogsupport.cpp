/*
 * Helpers shared by the seance dialogs: they set up the sum and day inputs, turn amounts into
 * whole roubles, show errors, gather the chosen computers, and find, create and save records. The
 * record helpers always leave a reason when they return none, because they fill in their own text
 * when the library gives none. AddSeanceRecord uses NewRecord and returns the record only once it
 * is saved.
 */
#include "seances/dialogsupport.h"

#include "controls/date.h"
#include "controls/numeric.h"
#include "core/compbuttons.h"
#include "core/computerlookups.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/night.h"
#include "core/seancearithmetic.h"
#include "core/widgets/messagebox.h"
#include "entitylib.h"
#include "generalhelpers.h"

namespace
{
// Six digits, the width of MaxSum (999999).
constexpr qint32 SumCapacity = 6;
// The Date input's value as a date-time at 00:00:00.
constexpr qint32 DateTimeValue = 1;
} // namespace

namespace SeanceDialogs
{
void SetUpSumInput(Numeric *Input, bool Signed)
{
    // No fractional digits, so the value holds whole roubles and WholeValue's division by
    // Currency::Scale is exact.
    Input->SetPrecOrder(0);
    Input->SetCapacity(SumCapacity);
    Input->SetSign(Signed);
    Input->SetMaxValue(MaxSum);
    // A signed input takes a difference either way up to MaxSum; an unsigned one stops at zero.
    Input->SetMinValue(Signed ? -MaxSum : 0);
    Input->SetMask(QStringLiteral("###,##0"));
    Input->SetValue(Currency(0));
}

qint32 WholeValue(const Numeric *Input)
{
    // Integer division truncates toward zero, so any fraction would be dropped, not rounded.
    return static_cast<qint32>(Input->Value().Units() / Currency::Scale);
}

qint32 RoundedUpRoubles(Currency Value)
{
    // Rounding comes before the division, so the division is exact: 10.01 becomes 11, and 10.00
    // stays 10.
    return Saturated32(RoundUpSum(Value, 0).Units() / Currency::Scale);
}

void SetUpRequiredDay(Date *Input)
{
    Input->SetValueType(DateTimeValue);
    Input->SetRequired(true);
}

void ShowError(QWidget *Dialog, const QString &Text)
{
    // Whatever failed while the connection is lost failed for the loss: the one box that says the
    // database is away, not the driver's words as a read or write met them. Back already at the try,
    // the operator asks again.
    if (Rollstrake::Root::IsConnectionLost()) {
        DatabaseLink::ForOperator();
        return;
    }
    MessageBox::Failure(Dialog, QStringLiteral("Внимание!"), Text);
}

QList<qint32> SelectedComputers(const CompButtons &Buttons)
{
    QList<qint32> nums;
    for (const auto &button : Buttons) {
        // A button that is selected but disabled is left out.
        if (button->Selected() && button->Enabled()) {
            nums.append(button->ComputerNum());
        }
    }
    return nums;
}

std::shared_ptr<Rollstrake::DBRecord> FindRecord(const QString &TableName, qint32 Code, QString &Reason)
{
    Reason.clear();
    auto record = RecordByCode(TableName, Code, Reason);
    // No record and no error means the read worked but found nothing; the text gives callers a
    // reason to show anyway.
    if (!record && Reason.isEmpty()) {
        Reason = QStringLiteral("нет записи с кодом ") + QString::number(Code);
    }
    return record;
}

std::shared_ptr<Rollstrake::DBRecord> NewRecord(const QString &TableName, QString &ErrString)
{
    const auto table = DBTable(TableName, ErrString);
    auto record = table ? table->GetNewRecord() : nullptr;
    // DBTable's error is kept when it has one; the generic text is used only when no record came
    // back with no reason.
    if (!record && ErrString.isEmpty()) {
        ErrString = QStringLiteral("Невозможно создать запись таблицы '") + TableName + QStringLiteral("'!");
    }
    return record;
}

qint32 NightPrice(const Rollstrake::DBRecord &Rate)
{
    return RoundedUpRoubles(MoneyValue(Rate, QStringLiteral("PriceForHour")));
}

SeanceSpan NightSeanceSpan(const QDateTime &Begin)
{
    QDateTime nightBegin;
    SeanceSpan span;
    GetNightPeriod(Begin, nightBegin, span.End);
    // Only the night's end is used: the seance runs from Begin, not from the night's start.
    CompleteSeanceTimes(Begin, span.End, span.Minutes);
    return span;
}

std::shared_ptr<Rollstrake::DBRecord> AddSeanceRecord(qint32 ComputerNum,
                                                      qint32 Desktop,
                                                      qint32 Rate,
                                                      const QDateTime &Begin,
                                                      const SeanceSpan &Span,
                                                      QString &ErrString)
{
    const auto seance = NewRecord(QStringLiteral("Seances"), ErrString);
    if (!seance) {
        return nullptr;
    }
    // The false here does not ask for the computer cache to be rebuilt, unlike the true passed by
    // ComputersChanged.
    SetFieldValue(*seance, QStringLiteral("Computer"), GetComputerCode(ComputerNum, false));
    SetFieldValue(*seance, QStringLiteral("Desktop"), Desktop);
    SetFieldValue(*seance, QStringLiteral("BeginDate"), Begin);
    SetFieldValue(*seance, QStringLiteral("Rate"), Rate);
    SetFieldValue(*seance, QStringLiteral("EndDate"), Span.End);
    SetFieldValue(*seance, QStringLiteral("Duration"), Span.Minutes);
    // When Update fails, the unsaved record is dropped and the reason stays in ErrString.
    return seance->Update(ErrString) ? seance : nullptr;
}

bool SumAsSeen(QWidget *Dialog, qint32 Seen, qint32 Shown)
{
    if (Shown == Seen) {
        return true;
    }
    // For example, Seen 300 and Shown 350 gives a box that says the sum changed from 300 to 350,
    // and the result is false.
    ShowError(Dialog,
              QStringLiteral("Сумма изменилась с %1 на %2 руб.!").arg(QString::number(Seen), QString::number(Shown)));
    return false;
}
} // namespace SeanceDialogs
