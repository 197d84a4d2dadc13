#include "core/clockmoves.h"

#include "clock.h"
#include "core/carriedreadings.h"
#include "core/clockkeeper.h"
#include "core/dbvalues.h"
#include "core/mainlog.h"
#include "entitylib.h"
#include "textdates.h"

#include <QSet>

namespace
{
const QString SeancesTable = QStringLiteral("Seances");
const QString BeginField = QStringLiteral("BeginDate");
const QString EndField = QStringLiteral("EndDate");

// Holders of a ClockMoveHold, and how many of them still wait in their modal box.
int &Holds()
{
    static int holds = 0;
    return holds;
}

int &WaitingHolds()
{
    static int waiting = 0;
    return waiting;
}

qint64 &CarriedTotal()
{
    static qint64 carried = 0;
    return carried;
}

// Night seances whose end stayed while the clock moved, until their tiles have taken them.
QSet<qint32> &Retold()
{
    static QSet<qint32> seances;
    return seances;
}

// Whether the seance's rate is a night rate; false with the failure when the rate cannot be read.
bool IsNight(const Rollstrake::DBRecord &Seance, bool &Night, QString &ErrString)
{
    const auto rate = RecordByCode(QStringLiteral("Rates"), IntValue(Seance, QStringLiteral("Rate")), ErrString);
    Night = rate && IntValue(*rate, QStringLiteral("IsNight")) > 0;
    return ErrString.isEmpty();
}

// Where one seance goes: Before is the moment the clock would show had it not moved. True when the
// time its client has left changed.
bool MovedTimes(bool Night,
                qint64 Move,
                const QDateTime &Before,
                const QDateTime &Now,
                QDateTime &Begin,
                QDateTime &End)
{
    if (Night && End > Before) {
        Begin = qMin(Begin, Now);
        return true;
    }
    Begin = Begin.addSecs(Move);
    End = End.addSecs(Move);
    return false;
}

// Moves every seance that had not ended at the moment of the move, or that ended in the span a move
// back repeats: those whose end is not before the earlier of the two readings of the clock. After,
// the readings once the move is carried, are written with them.
bool MoveSeances(qint64 Move,
                 const QDateTime &Now,
                 const ClockReadings &After,
                 qint32 &Moved,
                 QSet<qint32> &Retell,
                 QString &ErrString)
{
    const QDateTime before = Now.addSecs(-Move);
    const auto table = DBTable(SeancesTable, ErrString);
    if (!table) {
        return false;
    }
    const auto filter = table->GetNewFilter();
    const auto end = filter->Item(EndField);
    end->SetCondition(Rollstrake::cMoreOrEqual);
    end->SetValue(qMin(before, Now));
    Rollstrake::Transaction transaction;
    if (!transaction.Begin(ErrString)) {
        return false;
    }
    const auto seances = table->GetDBRecords(filter, ErrString);
    if (!seances) {
        return false;
    }
    for (const auto &seance : *seances) {
        bool night = false;
        if (!IsNight(*seance, night, ErrString)) {
            return false;
        }
        QDateTime begin = DateValueOf(*seance, BeginField);
        QDateTime finish = DateValueOf(*seance, EndField);
        if (MovedTimes(night, Move, before, Now, begin, finish)) {
            Retell.insert(seance->Code());
        }
        if (begin == DateValueOf(*seance, BeginField) && finish == DateValueOf(*seance, EndField)) {
            continue;
        }
        SetFieldValue(*seance, BeginField, begin);
        SetFieldValue(*seance, EndField, finish);
        if (!seance->Update(ErrString)) {
            return false;
        }
        ++Moved;
    }
    return StoreCarriedReadings(After, ErrString) && transaction.Commit(ErrString);
}
} // namespace

bool FollowClockMove(QString &ErrString, qint64 *Carried)
{
    if (Carried) {
        *Carried = 0;
    }
    const qint64 move = Clock::PendingMove();
    if (move == 0) {
        return true;
    }
    if (WaitingHolds() > 0) {
        ErrString = QStringLiteral("Системное время сдвинулось во время записи, сеансы будут перенесены после неё");
        return false;
    }
    // What is written now may be rolled back with the move's own writes; a holder's moment is older
    // than the move.
    if (Holds() > 0 || Rollstrake::Transaction::InProgress()) {
        return true;
    }
    const QDateTime now = Clock::Now();
    qint32 moved = 0;
    QSet<qint32> retell;
    QString err;
    ClockReadings after = Clock::Readings(move);
    after.CarryId = NewCarryId();
    if (!MoveSeances(move, now, after, moved, retell, err)) {
        ErrString = QStringLiteral("Сеансы не перенесены после сдвига системного времени: ") + err;
        return false;
    }
    Clock::SettleMove(move);
    ClockKeeper::Carried(after.CarryId);
    CarriedTotal() += move;
    Retold().unite(retell);
    if (Carried) {
        *Carried = move;
    }
    const QString separator = QStringLiteral("/");
    MainLog().Log(QStringLiteral("Системное время сдвинулось на %1 с: %2 вместо %3; перенесено сеансов: %4")
                      .arg(move > 0 ? QStringLiteral("+") + QString::number(move) : QString::number(move),
                           DateToString(now, true, separator),
                           DateToString(now.addSecs(-move), true, separator),
                           QString::number(moved)),
                  Logger::KindInformation);
    return true;
}

qint64 CarriedClockMoves()
{
    return CarriedTotal();
}

bool TakeSeanceRetold(qint32 SeanceCode)
{
    return Retold().remove(SeanceCode);
}

ClockMoveHold::ClockMoveHold()
{
    ++Holds();
    ++WaitingHolds();
}

ClockMoveHold::~ClockMoveHold()
{
    Resume();
    --Holds();
}

void ClockMoveHold::Resume()
{
    if (m_waiting) {
        m_waiting = false;
        --WaitingHolds();
    }
}
