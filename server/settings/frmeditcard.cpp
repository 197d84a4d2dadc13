/*
 * Dialog to add or edit a club card: its barcode, the owner's nickname, names, birthday and
 * comment, and a starting sum for a new card. Start copies the record's fields into the inputs and
 * runs the dialog modally. Only when the dialog is accepted does it write the inputs back into the
 * same record, and the starting sum goes out through StartSum. OnOK keeps the dialog open while
 * the database is away, the focused input fails its check, or a required value is missing. In edit
 * mode the sum shows the card's balance and cannot be changed.
 */
#include "settings/frmeditcard.h"

#include "ui_frmeditcard.h"

#include "clock.h"
#include "controls/focusvalidator.h"
#include "core/databaselink.h"
#include "core/dbvalues.h"
#include "core/errorbox.h"
#include "core/payments.h"
#include "core/settingsstore.h"
#include "datevalue.h"
#include "seances/dialogsupport.h"
#include "settings/wholenumber.h"

#include <QKeyEvent>

namespace
{
constexpr qint32 SumDigits = 6;
constexpr qint32 MaxSum = 999999;
constexpr qint32 CommentLength = 255;
// The date input's value as a date-time at 00:00:00.
constexpr qint32 DateTimeValue = 1;

const QString BarcodeField = QStringLiteral("Barcode");
const QString NicknameField = QStringLiteral("OwnerNickname");
const QString LastNameField = QStringLiteral("OwnerLastName");
const QString MiddleNameField = QStringLiteral("OwnerMiddleName");
const QString FirstNameField = QStringLiteral("OwnerFirstName");
const QString BirthdayField = QStringLiteral("OwnerBirthday");
const QString CommentField = QStringLiteral("Comment");
} // namespace

frmEditCard::frmEditCard(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmEditCard>())
{
    m_ui->setupUi(this);
    SetUpWholeNumber(m_ui->tSum, SumDigits, 0, MaxSum, QStringLiteral("###,##0"));
    m_ui->tBirthday->SetValueType(DateTimeValue);
    m_ui->tComment->SetMaxLength(CommentLength);
    // Enter in the barcode is the scanner's: it moves on to the owner instead of accepting.
    m_ui->tBarcode->installEventFilter(this);
    connect(m_ui->tBarcode, &Barcode::BarcodeEntered, this, [this] { m_ui->tNickname->setFocus(); });
    connect(m_ui->OK, &QPushButton::clicked, this, &frmEditCard::OnOK);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmEditCard::~frmEditCard() = default;

bool frmEditCard::Start(const std::shared_ptr<Rollstrake::DBRecord> &Record, bool EditMode, qint32 &StartSum)
{
    // StartSum is zeroed first, so it stays zero when the dialog is cancelled or a card is edited.
    StartSum = 0;
    setWindowTitle(EditMode ? QStringLiteral("Редактирование карточки") : QStringLiteral("Добавление карточки"));
    m_ui->tBarcode->SetValue(TextValue(*Record, BarcodeField));
    m_ui->tNickname->SetValue(TextValue(*Record, NicknameField));
    m_ui->tLastName->SetValue(TextValue(*Record, LastNameField));
    m_ui->tMiddleName->SetValue(TextValue(*Record, MiddleNameField));
    m_ui->tFirstName->SetValue(TextValue(*Record, FirstNameField));
    const QDateTime birthday = DateValueOf(*Record, BirthdayField);
    // A zero date in the record shows as an empty input rather than as the zero date itself.
    m_ui->tBirthday->SetValue(DateValue::IsZero(birthday) ? QDateTime() : birthday);
    m_ui->tComment->SetValue(TextValue(*Record, CommentField));
    if (EditMode) {
        // A card in debt shows its debt.
        m_ui->tSum->SetSign(true);
        // The lower bound goes to -MaxSum so a negative balance fits: a debt of 1,500 shows as
        // -1,500.
        m_ui->tSum->SetMinValue(-MaxSum);
        QString err;
        const qint32 balance = GetCardBalance(Record, Clock::Now(), err);
        // When the balance cannot be read, the error goes to the log and the dialog still opens.
        LogDbError(QStringLiteral("Баланс карточки в диалоге карточки"), err);
        m_ui->tSum->SetValue(Currency(balance));
    } else {
        m_ui->tSum->SetValue(GetConfigValue(QStringLiteral("DefaultCardStartSum")));
    }
    // The sum is typed only for a new card; in edit mode it is shown disabled, and OnOK then skips
    // its check.
    m_ui->tSum->SetEnabled(!EditMode);
    m_ui->tBarcode->setFocus();
    // A cancelled dialog leaves the record unchanged.
    if (exec() != QDialog::Accepted) {
        return false;
    }
    SetFieldValue(*Record, BarcodeField, m_ui->tBarcode->Value());
    SetFieldValue(*Record, NicknameField, m_ui->tNickname->Value());
    SetFieldValue(*Record, LastNameField, m_ui->tLastName->Value());
    SetFieldValue(*Record, MiddleNameField, m_ui->tMiddleName->Value());
    SetFieldValue(*Record, FirstNameField, m_ui->tFirstName->Value());
    const QDateTime day = m_ui->tBirthday->Day();
    // An empty birthday is stored as the zero date, the reverse of the load above.
    SetFieldValue(*Record, BirthdayField, day.isValid() ? day : DateValue::Zero());
    SetFieldValue(*Record, CommentField, m_ui->tComment->Value());
    if (!EditMode) {
        StartSum = SeanceDialogs::WholeValue(m_ui->tSum);
    }
    return true;
}

bool frmEditCard::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_ui->tBarcode && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and Enter in the barcode are swallowed, so the dialog's default button does
            // not accept it.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void frmEditCard::OnOK()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // typed; what it leads to is written at once.
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    // The input holding the focus is validated before the checks below read the values.
    if (!FocusValidator::ValidateFocusWidget()) {
        return;
    }
    if (m_ui->tBarcode->Value().isEmpty()) {
        ShowError(QStringLiteral("Не указан штрихкод!"));
        return;
    }
    if (m_ui->tNickname->Value().isEmpty()) {
        ShowError(QStringLiteral("Не указан псевдоним владельца!"));
        return;
    }
    // The start sum is required only for a new card, the one case where its input is enabled.
    if (m_ui->tSum->Enabled() && m_ui->tSum->Value() == Currency()) {
        ShowError(QStringLiteral("Не указана стартовая сумма!"));
        return;
    }
    accept();
}
