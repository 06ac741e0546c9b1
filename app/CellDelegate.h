// SPDX-License-Identifier: GPL-3.0-or-later
// How a grid cell draws its text: from two pixels past its left edge, so a column fitted to
// 7 pixels plus its widest text shows that text whole (the style's own item margins would
// take more than the fit leaves).
#pragma once

#include <QStyledItemDelegate>

class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// Pixels between a cell's left edge and its text.
    static constexpr int kTextIndent = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
