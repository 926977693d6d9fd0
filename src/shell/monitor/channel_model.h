// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's channel list: one row per channel with its letter, its name from DEF.INI, its
// direction and trim, and where it stands. The rows show a copy of the channel table taken by
// Refresh, so what is shown changes only when the views are told.

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <string>

#include "robot/channel_table.h"

namespace marlu {

class ChannelModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kLetter, kName, kDirection, kTrim, kCurrent, kTarget, kLogical, kColumns };
  using Names = ChannelArray<std::string>;

  // `names` holds each channel's name at its index (empty where it has none).
  ChannelModel(const ChannelTable& table, const Names& names, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Takes the table's values and tells the views which rows changed. True when any did.
  bool Refresh();

 private:
  struct Row {
    std::int16_t reverse = 0;
    std::int16_t trim = 0;
    std::int16_t current = 0;
    std::int16_t target = 0;
    // Where the current position stands in the table's terms (trim and direction taken out).
    std::int16_t logical = 0;
    std::string name;
  };
  Row Read(int n) const;

  const ChannelTable& table_;
  const Names& names_;
  // Row r shows channel r + 1.
  std::array<Row, kChannels> shown_;
};

// A servo position as the channel list shows it: decimal, then the two hexadecimal digits that a
// line carries for it ("128 (80)", "260 (04)").
QString PositionText(int value, bool upper);

}  // namespace marlu
