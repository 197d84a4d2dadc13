/*
 * Settings page for what the club's client computers receive: the administration utility and its
 * password, the notice shown on them, and the programs they start. LoadSettings fills the inputs
 * from the settings store and from the AutorunList table with change signals blocked, so loading
 * marks nothing edited. Later edits by the operator go through MarkEdited. ValidateAndSave checks
 * that both passwords agree and rewrites the autorun list. It then stores the bound settings, the
 * notice and a new update stamp. Program items remember their last accepted text, so an empty
 * rename can be undone.
 */
#include "settings/clientssettingsframe.h"

#include "ui_clientssettingsframe.h"

#include "core/clientmessages.h"
#include "core/clientsettingtexts.h"
#include "core/dbvalues.h"
#include "core/errorbox.h"
#include "core/settingsstore.h"
#include "core/widgets/twips.h"
#include "settings/autorunlist.h"
#include "textdates.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace
{
const QString NewProgram = QStringLiteral("Новая программа");
// The item's last accepted text, to which a refused rename goes back.
constexpr int AcceptedTextRole = Qt::UserRole;
// The notice keeps the line ends of the client computers' text boxes.
const QString StoredLineEnd = QStringLiteral("\r\n");
const QString ShownLineEnd = QStringLiteral("\n");
// The panes' size before the page is laid out: until the operator moves the separator, it starts in
// the middle of what the container has when the page loads.
constexpr qint32 DesignWidthTwips = 6000;
constexpr qint32 DesignHeightTwips = 4800;
} // namespace

ClientsSettingsFrame::ClientsSettingsFrame(QWidget *parent)
    : SettingsPage(QStringLiteral("ClientsSettings"), parent)
    , m_ui(std::make_unique<Ui::ClientsSettingsFrame>())
{
    m_ui->setupUi(this);
    // The inputs' own names; their members cannot carry their classes' names.
    m_ui->AdminUtility->setObjectName(QStringLiteral("ExecutibleFile"));
    m_ui->AutorunClientsInfo->setObjectName(QStringLiteral("SmartControlsContainer"));
    m_ui->AutorunClientsInfo->SetRegKeyName(QStringLiteral("AutorunClientsInfo"));
    m_ui->AutorunClientsInfo->resize(Twips::ToPixels(DesignWidthTwips), Twips::ToPixels(DesignHeightTwips));
    m_settings.Bind(QStringLiteral("ExecutibleFile"), m_ui->AdminUtility);
    m_settings.Bind(QStringLiteral("AdminPassword"), m_ui->AdminPassword0);
    // Both password boxes are bound to the same setting; ValidateAndSave refuses to save unless
    // they hold the same value.
    m_settings.Bind(QStringLiteral("AdminPassword"), m_ui->AdminPassword1);
    connect(m_ui->AdminPassword0, &Password::Changed, this, &ClientsSettingsFrame::MarkEdited);
    connect(m_ui->AdminPassword1, &Password::Changed, this, &ClientsSettingsFrame::MarkEdited);
    connect(m_ui->AdminUtility, &ExecutibleFile::Changed, this, &ClientsSettingsFrame::MarkEdited);
    connect(m_ui->ClientsInfo, &QPlainTextEdit::textChanged, this, &ClientsSettingsFrame::MarkEdited);
    connect(m_ui->chInfo, &QCheckBox::toggled, this, &ClientsSettingsFrame::ApplyInfoCheck);
    connect(m_ui->AutorunList, &QTreeWidget::itemChanged, this, &ClientsSettingsFrame::ProgramRenamed);
    // The filter turns Insert and Delete on the list into adding and removing a program.
    m_ui->AutorunList->installEventFilter(this);
}

ClientsSettingsFrame::~ClientsSettingsFrame() = default;

void ClientsSettingsFrame::LoadSettings()
{
    m_settings.Load();
    QString notice = GetClientsInfoString();
    {
        // Filling the notice is no edit of the operator's.
        const QSignalBlocker blocker(m_ui->ClientsInfo);
        // The stored notice uses CRLF and the text box LF; notice itself is changed here, so the
        // emptiness test below sees the converted text.
        m_ui->ClientsInfo->setPlainText(notice.replace(StoredLineEnd, ShownLineEnd));
    }
    {
        // m_loading keeps ApplyInfoCheck from marking the page edited and is reset when the block
        // ends; the blocked signal means ApplyInfoCheck runs once, by the direct call.
        const QScopedValueRollback loading(m_loading, true);
        const QSignalBlocker blocker(m_ui->chInfo);
        // A non-empty notice ticks the box; an empty one unticks it, and ApplyInfoCheck then
        // disables and clears the text box.
        m_ui->chInfo->setChecked(!notice.isEmpty());
        ApplyInfoCheck();
    }
    m_ui->AutorunList->clear();
    QString err;
    const auto programs = AllRecords(QStringLiteral("AutorunList"), err);
    LogDbError(QStringLiteral("Список автозапуска на странице настроек"), err);
    // When the read fails the list stays empty and the page still loads.
    if (programs) {
        for (const auto &program : *programs) {
            AddProgramItem(TextValue(*program, QStringLiteral("ProgramName")));
        }
    }
    m_ui->AutorunClientsInfo->Init();
    // Only after every input is filled does the page count as unedited.
    SetChanged(false);
}

bool ClientsSettingsFrame::ValidateAndSave()
{
    if (m_ui->AdminPassword0->Value() != m_ui->AdminPassword1->Value()) {
        ShowError(QStringLiteral("Пароли доступа к режиму администрирования не совпадают!"));
        return false;
    }
    QString err;
    // The autorun list is written before anything else: on failure nothing more is saved and the
    // page stays edited; an empty err shows no box.
    if (!RewriteAutorunList(Programs(), err)) {
        if (!err.isEmpty()) {
            ShowError(err);
        }
        return false;
    }
    m_settings.Save(&RemoveSeparators);
    QString notice = m_ui->ClientsInfo->toPlainText();
    // The shown LF line ends go back to CRLF before separators are removed and the notice is
    // stored.
    SetClientsInfoString(RemoveSeparators(notice.replace(ShownLineEnd, StoredLineEnd)));
    // The update stamp is written on every successful save, edited or not.
    SetConfigValue(QStringLiteral("LastClientSettingsUpdate"),
                   DateToString(NextClientSettingsStamp(), true, QStringLiteral("/")));
    m_ui->AutorunClientsInfo->StoreWidth();
    // Changed() is read before SetChanged(false) clears it, so only an edited page emits
    // ClientSettingsChanged.
    if (Changed()) {
        emit ClientSettingsChanged();
    }
    SetChanged(false);
    return true;
}

void ClientsSettingsFrame::StoreLayout()
{
    m_ui->AutorunClientsInfo->StoreWidth();
}

void ClientsSettingsFrame::AddProgram()
{
    m_ui->AutorunList->setCurrentItem(AddProgramItem(NewProgram));
    MarkEdited();
}

void ClientsSettingsFrame::RemoveProgram()
{
    QTreeWidgetItem *item = m_ui->AutorunList->currentItem();
    // Delete does nothing unless the current item is also selected.
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    // Deleting a QTreeWidgetItem also takes it out of its tree.
    delete item;
    MarkEdited();
}

bool ClientsSettingsFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_ui->AutorunList && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Insert) {
            AddProgram();
            // Returning true consumes the key, so the list does not also handle it.
            return true;
        }
        if (key == Qt::Key_Delete) {
            RemoveProgram();
            return true;
        }
    }
    return SettingsPage::eventFilter(Watched, Event);
}

void ClientsSettingsFrame::ApplyInfoCheck()
{
    const bool checked = m_ui->chInfo->isChecked();
    m_ui->ClientsInfo->setEnabled(checked);
    if (!checked) {
        // Emptying the notice is the check box's edit, not one of its own (and none on a load).
        const QSignalBlocker blocker(m_ui->ClientsInfo);
        m_ui->ClientsInfo->clear();
    }
    if (!m_loading) {
        MarkEdited();
    }
}

QTreeWidgetItem *ClientsSettingsFrame::AddProgramItem(const QString &Text)
{
    // Blocked so that creating the item and setting its text and role do not reach ProgramRenamed.
    const QSignalBlocker blocker(m_ui->AutorunList);
    auto *item = new QTreeWidgetItem(m_ui->AutorunList, {Text});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, AcceptedTextRole, Text);
    return item;
}

void ClientsSettingsFrame::ProgramRenamed(QTreeWidgetItem *Item)
{
    const QString text = Item->text(0);
    const QSignalBlocker blocker(m_ui->AutorunList);
    // A rename to "   " trims to empty, so the item goes back to its accepted text; the blocker
    // keeps that setText from calling ProgramRenamed again.
    if (RemoveSeparators(text).trimmed().isEmpty()) {
        Item->setText(0, Item->data(0, AcceptedTextRole).toString());
        return;
    }
    Item->setData(0, AcceptedTextRole, text);
    MarkEdited();
}

QStringList ClientsSettingsFrame::Programs() const
{
    QStringList programs;
    for (int i = 0; i < m_ui->AutorunList->topLevelItemCount(); ++i) {
        // Names are given in the list's order with separators removed, and they are what
        // RewriteAutorunList receives.
        programs.append(RemoveSeparators(m_ui->AutorunList->topLevelItem(i)->text(0)));
    }
    return programs;
}
