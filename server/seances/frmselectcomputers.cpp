#include "seances/frmselectcomputers.h"

#include "ui_frmselectcomputers.h"

#include "core/databaselink.h"
#include "seances/dialogsupport.h"

frmSelectComputers::frmSelectComputers(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmSelectComputers)
{
    m_ui->setupUi(this);
    // The grid's own name; its member cannot carry the class's name.
    m_ui->ComputersGrid->setObjectName(QStringLiteral("ComputersButtons"));
    connect(m_ui->Apply, &QPushButton::clicked, this, &frmSelectComputers::OnApply);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSelectComputers::~frmSelectComputers() = default;

bool frmSelectComputers::Start(const QString &Caption, const std::shared_ptr<CompButtons> &Buttons)
{
    setWindowTitle(Caption);
    m_ui->ComputersGrid->SetButtons(Buttons);
    return exec() == QDialog::Accepted;
}

void frmSelectComputers::OnApply()
{
    // Pressed while the database is away: the one box that says so, and the dialog keeps what was
    // chosen and typed (nothing is read or calculated again).
    if (!DatabaseLink::ForOperator()) {
        return;
    }
    if (m_ui->ComputersGrid->GetSelectedCount() == 0) {
        SeanceDialogs::ShowError(this, QStringLiteral("Не выбран ни один компьютер!"));
        return;
    }
    accept();
}
