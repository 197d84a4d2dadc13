#include "seances/payandwrite.h"

#include "core/clockmoves.h"
#include "core/databaselink.h"
#include "entitylib.h"
#include "seances/dialogsupport.h"
#include "seances/frmpayment.h"
#include "seances/writtencomputers.h"

#include <optional>

namespace SeanceDialogs
{
namespace
{
// One computer's writes in one transaction, closed as this returns: a box about its failure comes
// after it, so that nothing is held open while the box waits.
bool WriteInTransaction(qint32 Num, qint32 Card, const ComputerWrite &Write, QString &ErrString)
{
    Rollstrake::Transaction transaction;
    return transaction.Begin(ErrString) && Write(Num, Card, ErrString) && transaction.Commit(ErrString);
}
} // namespace

bool PayAndWrite(QWidget *Dialog,
                 qint32 Price,
                 const QList<qint32> &Computers,
                 const ComputerWrite &Write,
                 WrittenComputers &Written)
{
    // Pressed while the database is away: said once, before the payment is taken.
    if (!DatabaseLink::ForOperator()) {
        return false;
    }
    if (Computers.isEmpty()) {
        ShowError(Dialog, QStringLiteral("Не выбран ни один компьютер!"));
        return false;
    }
    qint32 card = 0;
    // What is booked is what was shown at the moment the dialog read before the payment box: a move
    // of the clock meanwhile reaches the seances after the booking, and moves what it wrote too.
    std::optional<ClockMoveHold> hold(std::in_place);
    if (!frmPayment::TakePayment(Dialog, Price, card)) {
        return false;
    }
    hold->Resume();
    for (qint32 num : Computers) {
        QString err;
        if (!WriteInTransaction(num, card, Write, err)) {
            // The box waits with the tiles running: they must see the seances where the clock is.
            hold.reset();
            ShowError(Dialog, err);
            return false;
        }
        Written.Add(num);
    }
    return true;
}

bool PayAndWrite(QWidget *Dialog, qint32 Price, qint32 Computer, const ComputerWrite &Write)
{
    WrittenComputers written;
    return PayAndWrite(Dialog, Price, {Computer}, Write, written);
}
} // namespace SeanceDialogs
