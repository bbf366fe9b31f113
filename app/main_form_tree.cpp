// The node tree of the current segment, the info panel and the read and write command states.
#include "app/main_form.h"

#include "app/dialog_service.h"
#include "app/image_list_icon16.h"
#include "app/program_log.h"
#include "i18n/strings_main.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// Each item carries its row id in UserRole and its normal and selected image indices in the next
// two roles.
constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

// Counts the ancestors of an item: the segment root is level 0, a device is level 1 and an item
// under a device is level 2.
int LevelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

// The place of a widget item in the tree data it was built from.
TTreePath PathOf(const QTreeWidgetItem* item) {
    // A top-level item returns the default TTreePath, which RestoreSelection uses to mean the
    // segment root itself.
    TTreePath path;
    if (!item->parent())
        return path;
    const QTreeWidgetItem* device = item;
    // For a level-2 item, Sub is its index under its device and the device is its parent; for a
    // level-1 item, the item is the device. For example, the second item under the third device
    // gives Device 2 and Sub 1.
    if (LevelOf(item) == 2) {
        device = item->parent();
        path.Sub = device->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    }
    path.Device = device->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(device));
    return path;
}

} // namespace

// Normal and selected picture of an item in one icon: the view draws the selected one while
// the item is selected.
void TMainForm::SetItemImages(QTreeWidgetItem* item, int image, int selectedImage) {
    // TreeIcons_ caches one QIcon per pair of normal and selected indices, so items that share a
    // pair share one icon built once.
    auto known = TreeIcons_.constFind({image, selectedImage});
    if (known == TreeIcons_.constEnd()) {
        const TImageListIcon16& images = TImageListIcon16::Instance();
        QIcon icon;
        // The Normal and Active modes both get the normal picture, and Selected gets the other
        // one. An index the image list does not have leaves that mode without a pixmap.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
            if (images.Has(image))
                icon.addPixmap(images.Icon(image).pixmap(16, 16), mode);
        }
        if (images.Has(selectedImage))
            icon.addPixmap(images.Icon(selectedImage).pixmap(16, 16), QIcon::Selected);
        known = TreeIcons_.insert({image, selectedImage}, icon);
    }
    item->setIcon(0, *known);
    // The indices are also kept on the item, beside the icon built from them.
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
}

QTreeWidgetItem* TMainForm::AddTreeItem(QTreeWidgetItem* parent, const TTreeItem& item) {
    // A null parent makes the item a top-level item of NodeTreeView_.
    auto* widgetItem = parent ? new QTreeWidgetItem(parent, {item.Caption})
                              : new QTreeWidgetItem(NodeTreeView_, {item.Caption});
    // This id is what selection restore, the collapse store and SetNodeIcon match items by.
    widgetItem->setData(0, kIdRole, item.Id);
    widgetItem->setToolTip(0, item.Caption);
    SetItemImages(widgetItem, item.ImageIndex, item.SelectedImageIndex);
    return widgetItem;
}

void TMainForm::BuildTree(int segmentId) {
    // The rows are read before anything is removed: a failed read leaves the tree as it was.
    TNodeTree tree = ReadNodeTree(*Db_, segmentId, [this](int id) { return LookupText(id); });
    QTreeWidgetItem* selected = NodeTreeView_->currentItem();
    // The id of the current item is taken before the clear; -1 means nothing was selected, and
    // RestoreSelection then clears NodeLabel_ if it finds no item.
    const int rememberedId = selected ? selected->data(0, kIdRole).toInt() : -1;
    // Whether the root was selected is kept apart from the id, because a segment id and a node id
    // can be the same number.
    const bool segmentSelected = selected && !selected->parent();
    // Adding items and calling setExpanded below emit signals; the flag stops the expand and
    // collapse handlers from storing those restored states back to the database.
    TreeBuilding_ = true;
    NodeTreeView_->setUpdatesEnabled(false);
    {
        // The blocker only covers the clear, so removing all items sends no signals from the view
        // while Tree_ still holds the old data.
        const QSignalBlocker quiet(NodeTreeView_);
        NodeTreeView_->clear();
    }
    Tree_ = std::move(tree);
    if (Tree_.Segment) {
        QTreeWidgetItem* root = AddTreeItem(nullptr, *Tree_.Segment);
        for (const TTreeItem& device : Tree_.Segment->Children) {
            QTreeWidgetItem* deviceItem = AddTreeItem(root, device);
            for (const TTreeItem& sub : device.Children)
                AddTreeItem(deviceItem, sub);
            // Each device opens or closes as its stored Expanded value says, while the segment
            // root is always opened.
            deviceItem->setExpanded(device.Expanded);
        }
        root->setExpanded(true);
    }
    // Runs while view updates are still off, so the rebuilt tree is painted once with its
    // selection.
    RestoreSelection(rememberedId, segmentSelected);
    NodeTreeView_->setUpdatesEnabled(true);
    TreeBuilding_ = false;
}

void TMainForm::MenuItemRefreshClick() {
    // When BeginCommand returns false, the tree is not rebuilt.
    if (!BeginCommand())
        return;
    BuildTree(CurrentSegmentId_);
}

void TMainForm::RestoreSelection(int rememberedId, bool segmentSelected) {
    // SelectionAfterBuild is told whether the first page of PageControl_ is the current one.
    std::optional<TTreePath> path =
        SelectionAfterBuild(Tree_, rememberedId, PageControl_->currentIndex() == 0);
    // Segment and node ids come from different tables: a selected segment stays selected rather
    // than passing the selection to the device that happens to carry the same number.
    if (segmentSelected && Tree_.Segment && Tree_.Segment->Id == rememberedId)
        path = TTreePath{};
    QTreeWidgetItem* item = nullptr;
    if (path) {
        // Walks from the root by the Device index and then the Sub index; an index past the end
        // gives a null child, so no item is chosen.
        item = NodeTreeView_->topLevelItem(0);
        if (item && path->Device >= 0)
            item = item->child(path->Device);
        if (item && path->Sub >= 0)
            item = item->child(path->Sub);
    }
    if (item) {
        // When an item is found, only setCurrentItem is called; the direct call to
        // NodeTreeViewSelectionChanged below is made only when no item is found.
        NodeTreeView_->setCurrentItem(item);
        return;
    }
    // -1 means nothing was selected before the rebuild.
    if (rememberedId == -1)
        NodeLabel_->clear();
    // Nothing is selected any more: the commands follow.
    NodeTreeViewSelectionChanged();
}

// The localized captions handed to DescribeSelection for the info rows.
TInfoLabels TMainForm::InfoLabels() const {
    TInfoLabels labels;
    labels.DeviceType = rs_main::rsdevicetype.Text();
    labels.ModbusAddress = rs_main::rsmodbusadress.Text();
    labels.NoAddress = rs_main::rskeine.Text();
    labels.MeasuringPoint = rs_main::rsmessstelleta.Text();
    labels.Rfid = rs_main::rsrfidkennungr.Text();
    return labels;
}

void TMainForm::NodeTreeViewSelectionChanged() {
    // The grid still shows the rows of the item left: an edit open there is stored first.
    CommitParameterEdit();
    // Both memos are cleared together: ShowSelection appends each label and its value as one line
    // in each, so the lines stay side by side.
    MemoInfoLabel_->clear();
    MemoInfoValue_->clear();
    QTreeWidgetItem* item = NodeTreeView_->currentItem();
    std::optional<TTreePath> path;
    if (item)
        path = PathOf(item);
    TSelectionContext context{[this](int id) { return LookupText(id); }, InfoLabels(),
                              ServiceMode()};
    TSelectionInfo info = DescribeSelection(*Db_, Tree_, path, context);
    AddLinkInfoRow(info);
    // DescribeSelection decides through ExpandItem whether the selected item is opened.
    if (item && info.ExpandItem)
        item->setExpanded(true);
    // The commands follow the selection even when the grid or the wiring view fail to show it.
    ApplyCommandState(info);
    // ShowSelection runs last because filling the grid can throw; the command states are already
    // set by then.
    ShowSelection(info);
}

void TMainForm::ShowSelection(const TSelectionInfo& info) {
    // Without a NodeLabel in the info, the label keeps its text.
    if (info.NodeLabel)
        NodeLabel_->setText(*info.NodeLabel);
    for (const auto& [label, value] : info.InfoRows) {
        MemoInfoLabel_->appendPlainText(label);
        MemoInfoValue_->appendPlainText(value);
    }
    // With a negative level, the grid is cleared and the wiring panel is hidden, and
    // SelectedNodeId_ keeps its old value.
    if (info.Level < 0) {
        ClearParameterGrid();
        PanelBESCHALTUNG_->hide();
        return;
    }
    // The segment (level 0) leaves SelectedDeviceName_ as it was; showBeschaltung writes this name
    // on the device picture.
    if (info.Level > 0)
        SelectedDeviceName_ = info.DeviceName;
    SelectedNodeId_ = info.SelectedNodeId;
    // The wiring view follows the selection also when the grid cannot show it, rather than
    // keep the pictures of the device shown before.
    try {
        FillParameterGrid(info.SelectedNodeId, info.Level);
    } catch (...) {
        showBeschaltung();
        throw;
    }
    showBeschaltung();
}

void TMainForm::ApplyCommandState(const TSelectionInfo& info) {
    const TImageListIcon16& images = TImageListIcon16::Instance();
    // Menu actions always take the state's icon; the tool buttons below take it only when
    // something is shown (Level >= 0), otherwise they keep their last picture and only change
    // their enabled state.
    const std::pair<QAction*, const TCommandState*> menus[] = {
        {MenuItemReadFromDevice_, &info.Read}, {MenuItemWriteToDevice_, &info.Write}};
    for (const auto& [action, state] : menus) {
        action->setEnabled(state->Enabled);
        action->setIcon(images.Icon(state->ImageIndex));
        // The index that was set is recorded on the action as the "imageIndex" property.
        action->setProperty("imageIndex", state->ImageIndex);
    }
    const std::pair<QToolButton*, const TCommandState*> buttons[] = {
        {SpeedButtonReadFromDevice_, &info.Read}, {SpeedButtonWriteToDevice_, &info.Write}};
    for (const auto& [button, state] : buttons) {
        button->setEnabled(state->Enabled);
        if (info.Level >= 0) {
            button->setIcon(images.Icon(state->ImageIndex));
            button->setProperty("imageIndex", state->ImageIndex);
        }
    }
    // Called after both commands have their enabled states.
    ShowDisabledReasons();
}

void TMainForm::NodeTreeViewCollapsed(QTreeWidgetItem* item) {
    // The level and id of the item are stored as collapsed; while BuildTree runs, the flag skips
    // this so restoring stored states does not write them again.
    if (!TreeBuilding_)
        StoreCollapseState(*Db_, LevelOf(item), item->data(0, kIdRole).toInt(), true);
}

void TMainForm::NodeTreeViewExpanded(QTreeWidgetItem* item) {
    if (!TreeBuilding_)
        StoreCollapseState(*Db_, LevelOf(item), item->data(0, kIdRole).toInt(), false);
}

void TMainForm::SelectNodeByAddress(int address) {
    // Without a device for the address, or without a tree in the view, the selection stays as it
    // is.
    const std::optional<TTreePath> path = Tree_.FindDeviceByAddress(address);
    QTreeWidgetItem* segment = NodeTreeView_->topLevelItem(0);
    if (!path || !segment)
        return;
    // A negative Device index means the segment; an index with no child in the view falls back to
    // the segment as well.
    QTreeWidgetItem* item = path->Device >= 0 ? segment->child(path->Device) : segment;
    NodeTreeView_->setCurrentItem(item ? item : segment);
}

void TMainForm::SetNodeIcon(int nodeId, int imageIndex) {
    QTreeWidgetItem* found = nullptr;
    // Every item is visited in tree order and the last match is kept, so when a node shares its id
    // with the segment, the node wins.
    for (QTreeWidgetItemIterator it(NodeTreeView_); *it; ++it) {
        if ((*it)->data(0, kIdRole).toInt() == nodeId)
            found = *it;
    }
    if (!found)
        return;
    const int level = LevelOf(found);
    LogLine(NodeIconLogLine(nodeId, imageIndex, level));
    // Only level-2 items get the new picture, used for both the normal and the selected state; for
    // the segment or a device, the only effect is a message in service mode.
    if (level > 1)
        SetItemImages(found, imageIndex, imageIndex);
    else if (ServiceMode())
        TDialogService::Instance().ShowMessage(
            this, ProgName(), QStringLiteral("Falscher Icon soll gesetzt werden!"));
}

void TMainForm::DeviceInfoSpeedButtonClick() {
    // Shows the text that DeviceInfoMessage builds from DeviceInfo_.
    TDialogService::Instance().ShowMessage(this, ProgName(), DeviceInfoMessage(DeviceInfo_));
}
