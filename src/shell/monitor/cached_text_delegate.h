// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paints list cells as one line of plain text from laid-out text kept between paints. The
// monitor's lists repaint up to 20 times a second while the robot moves and lines come in, and
// the same texts come back in every paint (rows move up, positions repeat); laying them out again
// each time was most of what a paint cost.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace marlu {

class CachedTextDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // Every cell is drawn in `font`.
  explicit CachedTextDelegate(const QFont& font, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  const QStaticText& Laid(const QString& text) const;

  QFont font_;
  // Bounded: emptied when it grows past a few screens of distinct texts.
  mutable QHash<QString, QStaticText> laid_;
};

}  // namespace marlu
