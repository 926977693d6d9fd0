// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/monitor/cached_text_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTransform>

namespace marlu {
namespace {

// The cache holds at most this many distinct texts. When it is full, Laid empties it whole rather
// than dropping entries one at a time, so the next paints lay out again whatever they show.
constexpr qsizetype kMostLaid = 4096;
// Pixels kept free at the left and right of each cell; text is placed between them.
constexpr int kPadding = 3;

}  // namespace

CachedTextDelegate::CachedTextDelegate(const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), font_(font) {}

// Lays out `text` once in font_ and keeps it in laid_. The returned reference points into laid_,
// so it holds only until a later call clears or inserts.
const QStaticText& CachedTextDelegate::Laid(const QString& text) const {
  auto it = laid_.find(text);
  if (it != laid_.end()) return *it;
  // The hash is emptied before the new entry goes in, so the reference returned below is never to
  // a dropped entry.
  if (laid_.size() >= kMostLaid) laid_.clear();
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.setPerformanceHint(QStaticText::AggressiveCaching);
  laid.prepare(QTransform(), font_);
  return *laid_.insert(text, laid);
}

void CachedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QRect& cell = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  // A selected row takes the highlight over any background the model gives.
  if (selected) {
    painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));
  } else if (const QVariant background = index.data(Qt::BackgroundRole);
             background.canConvert<QBrush>()) {
    // A row the model marks (a finding) stands out whether or not it has text.
    painter->fillRect(cell, background.value<QBrush>());
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  // Empty text still gets its background, but nothing is laid out or cached for it.
  if (text.isEmpty()) return;

  const QStaticText& laid = Laid(text);
  const QSizeF size = laid.size();
  // A model that gives no alignment yields 0, which falls through to the left edge.
  const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  const QRect room = cell.adjusted(kPadding, 0, -kPadding, 0);
  qreal x = room.left();
  if (align & Qt::AlignRight) {
    // room.right() is the last pixel inside, hence the + 1. For example, cell 0..99 gives room
    // 3..96; text 40 wide starts at 57 and ends at 96.
    x = room.right() + 1 - size.width();
  } else if (align & Qt::AlignHCenter) {
    // For example, room 3..96 (width 94) and text 40 wide start at 3 + 27 = 30.
    x = room.left() + (room.width() - size.width()) / 2;
  }
  const qreal y = room.top() + (room.height() - size.height()) / 2;

  painter->save();
  painter->setFont(font_);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  if (selected) {
    painter->setPen(option.palette.color(group, QPalette::HighlightedText));
  } else if (foreground.canConvert<QBrush>()) {
    painter->setPen(foreground.value<QBrush>().color());
  } else {
    painter->setPen(option.palette.color(group, QPalette::Text));
  }
  // A clip is set only when the text is wider than the room, which keeps the usual case without
  // one.
  if (size.width() > room.width()) painter->setClipRect(room, Qt::IntersectClip);
  // Text too wide for its room is moved to the room's left edge, whatever its alignment, so its
  // start shows and its end is cut.
  painter->drawStaticText(QPointF(std::max<qreal>(x, room.left()), y), laid);
  // Restoring undoes the font, pen and clip before the next cell paints.
  painter->restore();
}

}  // namespace marlu
