/*
 * Records a sale of a service: the operator picks a type in the list, types an amount and an
 * optional comment, and Add stores the sale once confirmed. UpdateButtons runs after every change
 * of the three inputs and after a load or a clear, so the buttons always follow what is filled in.
 * The page keeps no settings of its own: Changed reports false and ValidateAndSave returns true,
 * leaving it nothing to save. LoadSettings only refills the list of types.
 */
#include "settings/servicesframe.h"

#include "ui_servicesframe.h"

#include "core/widgets/messagebox.h"
#include "seances/dialogsupport.h"
#include "settings/servicesales.h"
#include "settings/wholenumber.h"

#include <QSignalBlocker>

namespace
{
constexpr qint32 AmountDigits = 6;
constexpr qint32 MaxAmount = 999999;
constexpr qint32 CommentLength = 255;
// The entry that stands for no service type.
const QString NoType = QStringLiteral(" ");
const QString Title = QStringLiteral("Внимание!");
} // namespace

ServicesFrame::ServicesFrame(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::ServicesFrame>())
{
    m_ui->setupUi(this);
    // The list's own name; its member cannot carry its class's name.
    m_ui->Services->setObjectName(QStringLiteral("ServicesList"));
    // The amount takes up to six digits, 0 to 999999; zero counts as no amount in UpdateButtons.
    SetUpWholeNumber(m_ui->sAmount, AmountDigits, 0, MaxAmount);
    m_ui->sComment->SetMaxLength(CommentLength);
    connect(m_ui->Services, &ServicesList::Click, this, &ServicesFrame::UpdateButtons);
    connect(m_ui->sAmount, &Numeric::Changed, this, &ServicesFrame::UpdateButtons);
    connect(m_ui->sComment, &String::Changed, this, &ServicesFrame::UpdateButtons);
    connect(m_ui->btnAdd, &QPushButton::clicked, this, &ServicesFrame::AddService);
    connect(m_ui->btnClear, &QPushButton::clicked, this, &ServicesFrame::Clear);
    UpdateButtons();
}

ServicesFrame::~ServicesFrame() = default;

bool ServicesFrame::Changed()
{
    return false;
}

void ServicesFrame::LoadSettings()
{
    // The list is refilled with its current choice passed back in, and NoType as the entry for no
    // type.
    m_ui->Services->FillServicesList(m_ui->Services->Value(), NoType);
    UpdateButtons();
}

bool ServicesFrame::ValidateAndSave()
{
    return true;
}

QWidget *ServicesFrame::Widget()
{
    return this;
}

void ServicesFrame::AddService()
{
    // Any answer but Yes leaves the inputs as typed.
    if (MessageBox::Question(this, Title, QStringLiteral("Добавить услугу?")) != QMessageBox::Yes) {
        return;
    }
    QString err;
    // On success the inputs are cleared for the next sale; on failure err holds the reason shown,
    // and the inputs stay so the operator can try again.
    if (AddServiceSale(m_ui->Services->Value(),
                       SeanceDialogs::WholeValue(m_ui->sAmount),
                       m_ui->sComment->Value(),
                       err)) {
        Clear();
        return;
    }
    MessageBox::Failure(this, Title, err);
}

void ServicesFrame::Clear()
{
    // Zero is the no-type value that UpdateButtons reads.
    m_ui->Services->SetValue(0);
    m_ui->sAmount->SetValue(Currency());
    {
        // Only the comment's Changed is held back; UpdateButtons below brings both buttons up to
        // date in any case.
        const QSignalBlocker blocker(m_ui->sComment);
        m_ui->sComment->SetValue(QString());
    }
    UpdateButtons();
    m_ui->Services->setFocus();
}

void ServicesFrame::UpdateButtons()
{
    // Example: a chosen type, amount 0 and comment "x" leave Add disabled and Clear enabled.
    const bool typeChosen = m_ui->Services->Value() != 0;
    const bool amount = m_ui->sAmount->Value() != Currency();
    m_ui->btnAdd->setEnabled(typeChosen && amount);
    m_ui->btnClear->setEnabled(typeChosen || amount || !m_ui->sComment->Value().isEmpty());
}
