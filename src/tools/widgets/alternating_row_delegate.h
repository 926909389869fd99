// Vistrel - picture viewer and organiser.
// The owner-drawn drop-down lists of the tool dialogs: rows alternate white and silver, black text
// at the row's top-left corner, and a selected row looks the same.
#pragma once

#include <QColor>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vistrel {

class AlternatingRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->fillRect(option.rect, index.row() % 2 == 0 ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    painter->setPen(Qt::black);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
};

}  // namespace vistrel
