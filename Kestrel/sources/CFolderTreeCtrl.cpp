/*
 * A tree widget that the catalogue fills through opaque Item handles, which are the item pointers
 * themselves, with the invisible root standing for kRoot. Each item keeps the folder name's raw
 * bytes under kNameRole and the kind mask under kValueRole; the shown text is only a decoded copy.
 * Since Qt's own indentation is switched off, the delegate paints each full-width row itself and
 * indents the badge and name by the item's depth. ItemPath rebuilds a folder's path from BasePath
 * and the stored bytes. After every mouse or key event, the selection is pulled back onto
 * CurrentItem.
 */
#include "sources/CFolderTreeCtrl.h"

#include "sources/KindBadge.h"

#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace kestrel {

namespace {
// Roles above Qt::UserRole, so the mask and the raw name never collide with the display text in
// Qt::DisplayRole.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kBadgeLeft = 2;
constexpr int kIndent = 18;
} // namespace

const QColor CFolderTreeCtrl::kSelectedFill(0, 204, 255);

// Draws a row across the whole width: the selection fill, the badge and the name.
class CFolderTreeCtrl::Delegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kRowHeight);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The delegate is only created with the tree as its parent (in the constructor), which is
        // what makes this cast hold.
        const auto* tree = static_cast<const QTreeView*>(parent());
        // The whole row, from the viewport's left edge, not only the item's indented part.
        QRect row = option.rect;
        row.setLeft(0);
        row.setRight(tree->viewport()->width() - 1);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(row, selected ? kSelectedFill : QColor(Qt::white));
        // The depth is counted here because setIndentation(0) leaves all indenting to the
        // delegate; for example, level 2 gives an indent of 36 and puts the badge at x = 38.
        int level = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++level;
        const auto mask = static_cast<KindMask>(index.data(kValueRole).toUInt());
        const int indent = level * kIndent;
        // A mask of 0 draws no badge, but the text below still starts after the badge's width, so
        // names at one level stay aligned.
        if (mask != 0) {
            const QImage badge = KindBadge::Compose(mask, painter->device()->devicePixelRatioF());
            painter->drawImage(
                QPoint(kBadgeLeft + indent, row.top() + (row.height() - KindBadge::kHeight) / 2),
                badge);
        }
        // Left edge = 2 + indent + badge width + 6. The width takes off the indent, the badge and
        // 8 (the 2 on the left plus the 6 gap), so the text stops at the row's right edge.
        const QRect text(kBadgeLeft + indent + KindBadge::kWidth + 6, row.top(),
                         row.width() - indent - KindBadge::kWidth - 8, row.height());
        painter->setFont(option.font);
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        painter->drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        if (selected && (option.state & QStyle::State_HasFocus)) {
            painter->setPen(QPen(QColor(Qt::white), 1, Qt::DotLine));
            painter->drawRect(row.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    // With no indentation and no root decoration, the only indent shown is the one Delegate::paint
    // computes from the depth.
    setIndentation(0);
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    setItemDelegate(new Delegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

QTreeWidgetItem* CFolderTreeCtrl::ItemOf(Item handle) const {
    // kRoot maps to the invisible root, so children inserted under it become top-level items. Any
    // other handle is taken to be a pointer that HandleOf produced.
    if (handle == kRoot)
        return invisibleRootItem();
    return reinterpret_cast<QTreeWidgetItem*>(handle);
}

CatalogueTree::Item CFolderTreeCtrl::InsertItem(Item parent, const std::string& label) {
    // The folder's name is kept as the bytes the listing gave; the text is only for showing.
    auto* item =
        new QTreeWidgetItem(QStringList{QFile::decodeName(QByteArray::fromStdString(label))});
    // ItemPath reads these bytes rather than the display text, so a name that does not decode
    // cleanly still gives the right path.
    item->setData(0, kNameRole, QByteArray::fromStdString(label));
    ItemOf(parent)->addChild(item);
    return HandleOf(item);
}

void CFolderTreeCtrl::SetItemValue(Item item, KindMask mask) {
    // The invisible root carries no mask, so setting one on it is ignored.
    if (item == kRoot)
        return;
    ItemOf(item)->setData(0, kValueRole, static_cast<uint>(mask));
}

KindMask CFolderTreeCtrl::ItemValue(const QTreeWidgetItem* item) {
    return item ? static_cast<KindMask>(item->data(0, kValueRole).toUInt()) : 0;
}

std::filesystem::path CFolderTreeCtrl::ItemPath(const QTreeWidgetItem* item) const {
    if (!item)
        return {};
    std::vector<std::string> labels;
    // Labels are collected from the item upward; reversing them at the next loop gives top-down
    // order. For example, BasePath "/media/card" with item "B" under "A" gives [B, A], then
    // "/media/card/A/B".
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        labels.push_back(at->data(0, kNameRole).toByteArray().toStdString());
    }
    std::filesystem::path path = BasePath;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        // When BasePath is empty, the first label starts the path instead of being joined onto it.
        path = path.empty() ? std::filesystem::path(*it) : path / *it;
    }
    return path;
}

int CFolderTreeCtrl::Depth(const QTreeWidgetItem* item) {
    int depth = 0;
    // Counting starts at the parent, so a top-level item has depth 0 and a null item also gives 0.
    for (const QTreeWidgetItem* at = item ? item->parent() : nullptr; at; at = at->parent()) {
        ++depth;
    }
    return depth;
}

QTreeWidgetItem* CFolderTreeCtrl::NextFolderAfter(QTreeWidgetItem* item) const {
    if (!item)
        return nullptr;
    // The item below it in the expanded tree, children first; the recorder's folders are
    // one level deep, so this is the next day's folder.
    return itemBelow(item);
}

void CFolderTreeCtrl::DeleteAllItems() {
    // Cleared before clear() deletes the items, so CurrentItem is never left pointing at a deleted
    // item.
    CurrentItem = nullptr;
    clear();
}

void CFolderTreeCtrl::SelectListedItem() {
    if (!CurrentItem)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // If CurrentItem is already current and is the only selected item, nothing is changed and no
    // repaint is needed.
    if (currentItem() == CurrentItem && selected.size() == 1 && selected.front() == CurrentItem)
        return;
    // Signals are blocked so that moving the selection back does not report a change of current
    // item.
    const QSignalBlocker quiet(this);
    setCurrentItem(CurrentItem, 0, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* event) {
    // The base class handles the event first, since that may change the folder listed; only then
    // is the selection moved back onto CurrentItem.
    QTreeWidget::mousePressEvent(event);
    SelectListedItem();
}

void CFolderTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    SelectListedItem();
}

void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    SelectListedItem();
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event) {
    QTreeWidget::keyPressEvent(event);
    SelectListedItem();
}

} // namespace kestrel
