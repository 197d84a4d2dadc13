/*
 * Shows the desktop records as a tree under one root node keyed 0, rebuilt whole from the Desktops
 * table by FillTree each time, with m_nodes mapping each desktop code to its node. Making a node
 * current emits DesktopSelected with the code read back from the node's key. Add, edit and delete
 * run from a context menu opened on right-button release, from the Insert and Delete keys, and
 * edit also from a double-click. Each one stores through the record helpers, rebuilds the tree
 * with the desktop to select, then sets the changed flag and emits Modified; deletion also emits
 * DesktopDeleted for every code removed.
 */
#include "desktops/desktopstree.h"

#include "core/dbvalues.h"
#include "core/widgets/guihelpers.h"
#include "core/widgets/messagebox.h"
#include "desktops/desktoprecords.h"
#include "desktops/frmeditdesktop.h"
#include "generalhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

namespace
{
// Caption of the root node and title of the context menu.
const QString RootText = QStringLiteral("Рабочие столы");

// Every load or store error from this widget goes through here, always with the same caption.
void ShowFailure(QWidget *Parent, const QString &Text)
{
    MessageBox::Failure(Parent, QStringLiteral("Внимание!"), Text);
}

// "Root" for the root node; a desktop's node shows "Passive", and "Active" while selected.
QIcon NodeImage(bool Root)
{
    QStyle *style = QApplication::style();
    if (Root) {
        return style->standardIcon(QStyle::SP_ComputerIcon);
    }
    // Both pixmaps sit in one icon, so the view switches to the open folder by itself while a
    // desktop's node is selected, without code swapping icons.
    QIcon image;
    image.addPixmap(style->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal);
    image.addPixmap(style->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    return image;
}
} // namespace

DesktopsTree::DesktopsTree(QWidget *parent)
    : QWidget(parent)
    , m_tree(new QTreeWidget(this))
    , m_menu(new QMenu(RootText, this))
{
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->setHeaderHidden(true);
    // Names change only through the edit dialog, and clicks cannot fold nodes; a node collapsed
    // any other way is re-expanded by the itemCollapsed connection below.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setItemsExpandable(false);
    // Key presses reach the tree widget itself, but mouse releases arrive at its viewport, so both
    // are filtered; eventFilter tells them apart by Watched.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    m_menu->setObjectName(QStringLiteral("mnuDesktops"));
    // Each action runs the same slot as its key or double-click; ShowMenu enables Delete and Edit
    // only for a desktop node, never for the root.
    m_addAction = m_menu->addAction(QStringLiteral("&Добавить"), this, &DesktopsTree::AddDesktop);
    m_addAction->setObjectName(QStringLiteral("mnuDesktopsAdd"));
    m_deleteAction = m_menu->addAction(QStringLiteral("&Удалить"), this, &DesktopsTree::DeleteSelectedDesktop);
    m_deleteAction->setObjectName(QStringLiteral("mnuDesktopsDelete"));
    m_editAction = m_menu->addAction(QStringLiteral("&Изменить"), this, &DesktopsTree::EditSelectedDesktop);
    m_editAction->setObjectName(QStringLiteral("mnuDesktopsEdit"));

    // This drives DesktopSelected; FillTree blocks it while rebuilding and then emits once itself.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &DesktopsTree::OnCurrentChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &DesktopsTree::EditSelectedDesktop);
    // The tree always stays fully expanded.
    connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, &QTreeWidget::expandItem);
}

// Code names the node to make current after the rebuild; a code with no node (deleted, or
// unreachable from the root) falls back to the root. Signals stay blocked while the tree is
// cleared and refilled, so the passing current items emit nothing; the single DesktopSelected
// comes after any error box, and the flag is cleared because the tree now matches the store.
void DesktopsTree::FillTree(qint32 Code)
{
    QString err;
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        m_nodes.clear();
        auto *root = new QTreeWidgetItem(m_tree, {RootText});
        root->setIcon(0, NodeImage(true));
        // Key 0 is the same value as the Parent of top-level desktops, so AddNodes starts its walk
        // from code 0.
        root->setData(0, ItemKeyRole, MakeItemKey(0));
        // With 0 already in m_nodes, a record whose own code is 0 is skipped by AddNodes and can
        // never replace the root.
        m_nodes.insert(0, root);
        AddNodes(0, root, err);
        m_tree->expandAll();
        m_tree->setCurrentItem(m_nodes.value(Code, root));
    }
    // A load error still leaves the root node, so the view is never empty.
    if (!err.isEmpty()) {
        ShowFailure(this, err);
    }
    // Called after the blocker's scope ends so that the emit is not blocked.
    OnCurrentChanged(m_tree->currentItem());
    m_changed = false;
}

// Loads every desktop once, groups them by Parent, then walks breadth-first from Code: each taken
// pair gets nodes for its children, and those are queued in turn. Example: A (parent 0), B (parent
// A), C (parent D), D (parent C) give root, A, B; C and D are never reached and get no node. On a
// load failure ErrString holds the reason and nothing is added.
void DesktopsTree::AddNodes(qint32 Code, QTreeWidgetItem *Parent, QString &ErrString)
{
    const auto records = AllRecords(QStringLiteral("Desktops"), ErrString);
    if (!records) {
        return;
    }
    // Every desktop once, under its parent, siblings in the library's order; a desktop whose chain
    // of parents never reaches the root (a loop) has no node.
    QHash<qint32, QList<std::shared_ptr<Rollstrake::DBRecord>>> children;
    for (const auto &record : *records) {
        children[IntValue(*record, QStringLiteral("Parent"))].append(record);
    }
    QList<QPair<qint32, QTreeWidgetItem *>> pending{{Code, Parent}};
    while (!pending.isEmpty()) {
        const auto [parentCode, parentNode] = pending.takeFirst();
        for (const auto &record : children.value(parentCode)) {
            // A code already placed is skipped, so a duplicate record or a desktop that names
            // itself as parent never gets a second node or loops the walk.
            if (m_nodes.contains(record->Code())) {
                continue;
            }
            auto *node = new QTreeWidgetItem(parentNode, {TextValue(*record, QStringLiteral("Name"))});
            node->setIcon(0, NodeImage(false));
            node->setData(0, ItemKeyRole, MakeItemKey(record->Code()));
            m_nodes.insert(record->Code(), node);
            pending.append({record->Code(), node});
        }
    }
}

// Unknown codes are ignored. When the node is already current, setCurrentItem would emit nothing,
// so OnCurrentChanged is called directly to emit DesktopSelected again.
void DesktopsTree::SetCurrentDesktop(qint32 Code)
{
    QTreeWidgetItem *node = m_nodes.value(Code);
    if (node == nullptr) {
        return;
    }
    if (m_tree->currentItem() == node) {
        OnCurrentChanged(node);
    } else {
        m_tree->setCurrentItem(node);
    }
}

// Every action has already stored its record by the time it sets the flag, so this only clears the
// flag and always succeeds.
bool DesktopsTree::ValidateAndSave()
{
    m_changed = false;
    return true;
}

// -1 with no current node, 0 for the root, otherwise the desktop code parsed from the node's key
// by GetKeyNum.
qint32 DesktopsTree::SelectedCode() const
{
    const QTreeWidgetItem *node = m_tree->currentItem();
    return node ? GetKeyNum(node->data(0, ItemKeyRole).toString()) : -1;
}

void DesktopsTree::OnCurrentChanged(QTreeWidgetItem *Current)
{
    // The current item is null while the tree is empty, and nothing is emitted then.
    if (Current != nullptr) {
        emit DesktopSelected(GetKeyNum(Current->data(0, ItemKeyRole).toString()));
    }
}

void DesktopsTree::MarkChanged()
{
    m_changed = true;
    emit Modified();
}

// The new desktop becomes a child of the current node; with the root current, parent code 0 makes
// it top-level. With no current node nothing happens and no message shows; cancelling the dialog
// drops the record unstored.
void DesktopsTree::AddDesktop()
{
    const qint32 parentCode = SelectedCode();
    QString err;
    // A negative code skips NewDesktop and leaves err empty, so the return below is silent.
    const auto record = parentCode < 0 ? nullptr : NewDesktop(parentCode, err);
    if (!record) {
        if (!err.isEmpty()) {
            ShowFailure(this, err);
        }
        return;
    }
    frmEditDesktop dialog(this);
    if (!dialog.Start(*record, false)) {
        return;
    }
    if (!StoreDesktop(*record, err)) {
        ShowFailure(this, err);
        return;
    }
    // Reselects by record->Code() read after storing, so the new node becomes current.
    FillTree(record->Code());
    MarkChanged();
}

// Same sequence as AddDesktop on an existing record; Start gets true here and false there. With
// the root or nothing current, RecordByCode is asked for code 0 or -1, and an empty err makes the
// return silent.
void DesktopsTree::EditSelectedDesktop()
{
    QString err;
    const auto record = RecordByCode(QStringLiteral("Desktops"), SelectedCode(), err);
    if (!record) {
        if (!err.isEmpty()) {
            ShowFailure(this, err);
        }
        return;
    }
    frmEditDesktop dialog(this);
    if (!dialog.Start(*record, true)) {
        return;
    }
    if (!StoreDesktop(*record, err)) {
        ShowFailure(this, err);
        return;
    }
    FillTree(record->Code());
    MarkChanged();
}

void DesktopsTree::DeleteSelectedDesktop()
{
    const qint32 code = SelectedCode();
    QString err;
    // The code > 0 test refuses the root (0) and no selection (-1) silently.
    const auto record = code > 0 ? RecordByCode(QStringLiteral("Desktops"), code, err) : nullptr;
    if (!record) {
        if (!err.isEmpty()) {
            ShowFailure(this, err);
        }
        return;
    }
    // Read before deleting so the parent can be made current afterwards.
    const qint32 parentCode = IntValue(*record, QStringLiteral("Parent"));
    QList<qint32> removed;
    if (!DeleteDesktopTree(code, removed, err)) {
        ShowFailure(this, err);
        // The tree is rebuilt even on failure so it shows whatever the store now holds, keeping
        // this desktop current if it still has a node.
        FillTree(code);
        return;
    }
    // DeleteDesktopTree fills removed with every code it deleted, and each gets its own signal.
    for (const qint32 desktop : std::as_const(removed)) {
        emit DesktopDeleted(desktop);
    }
    FillTree(parentCode);
    MarkChanged();
}

// No menu without a current node; Add stays enabled on the root so top-level desktops can be
// created.
void DesktopsTree::ShowMenu(const QPoint &ViewportPoint)
{
    const qint32 code = SelectedCode();
    if (code < 0) {
        return;
    }
    m_deleteAction->setEnabled(code > 0);
    m_editAction->setEnabled(code > 0);
    m_menu->popup(m_tree->viewport()->mapToGlobal(ViewportPoint));
}

// A right-button release on the viewport opens the menu at the click point, which ShowMenu maps to
// global coordinates. Insert and Delete on the tree are consumed so the view does nothing more
// with them, and every other event goes to the base filter.
bool DesktopsTree::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_tree->viewport() && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton) {
        ShowMenu(static_cast<QMouseEvent *>(Event)->position().toPoint());
        return true;
    }
    if (Watched == m_tree && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Insert) {
            AddDesktop();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelectedDesktop();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
