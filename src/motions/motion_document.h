// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor's document: the rows of one motion file as values (motion time, 24 logical
// positions, step, stop target), with steps and stop targets kept as links to rows so that they
// go on naming the same rows when rows are moved, inserted or deleted.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "motions/motion_file.h"
#include "robot/channel_table.h"

namespace marlu {

// Where a step or a stop target leads.
struct RowLink {
  enum class Kind : std::uint8_t {
    None,   // step "+00" (the playback ends) or stop target "00" (none)
    Next,   // step "+01": the row that follows, whichever that is
    Row,    // the row with this id, wherever it stands
    Fixed,  // a number that names no row of the file: kept as written
  };
  Kind kind = Kind::None;
  // Row: the row's id. Fixed: the step as written (relative) or the stop target (absolute).
  std::int32_t value = 0;
  // The row it named was deleted; it keeps its number and is shown until the user edits it.
  bool broken = false;
  bool operator==(const RowLink&) const = default;
};

struct EditRow {
  std::uint32_t id = 0;                       // 0: not yet in a document
  int time = 0x30;                            // the motion time field, 0 to 255 (units of 16 ms)
  std::array<std::uint8_t, kChannels> pos{};  // logical positions, channel 1 first
  RowLink step;
  RowLink stop;
  // A row whose pose text is too short to be a pose line (3 characters or fewer): the player
  // hands it to Motion, which only answers it, so the robot does not move. Kept as written.
  std::string inert;
  bool operator==(const EditRow&) const = default;
};

// A link that named a deleted row.
struct BrokenLink {
  int row;     // the row that holds it, after the deletion
  bool stop;   // the stop target (else the step)
  int target;  // the row number it named before the deletion
};

// How a motion file's bytes stand for its text: UTF-8, or CP932 (Shift-JIS) as Japanese Windows
// writes it. A file is written back as it was read.
enum class FileEncoding : std::uint8_t { Utf8, ShiftJis };

class MotionDocument {
 public:
  // The most rows the player reads.
  static constexpr int kMaxRows = kMotionRows;

  // Rows as the player reads them (ReadMotionTable), with the values it would send: a channel
  // missing from a short pose text is driven to servo position 0, and stands here as the logical
  // position that plays as 0 on the given table. Text after the last row is kept as it stands.
  static MotionDocument FromText(std::string_view text, const ChannelTable& table);
  // The same from a file's bytes: UTF-8 when they are valid UTF-8, otherwise Shift-JIS, which
  // ToBytes writes again.
  static MotionDocument FromBytes(std::string_view bytes, const ChannelTable& table);

  // The file: each row canonically ("@", time and 24 letter-and-hex fields in upper case,
  // ",", the step with a sign and two digits at least, "!", the stop target in hex with two digits
  // at least), CR LF after every row, then the kept text.
  std::string ToText() const;
  // The file's bytes in the encoding it was read in. UTF-8: ToText(). Shift-JIS: the kept text
  // after the rows, and a row kept as written and left alone, as their bytes were read; anything
  // else encoded. Nothing when a character has no Shift-JIS form; `unwritable` then gets those
  // characters.
  std::optional<std::string> ToBytes(std::string* unwritable = nullptr) const;
  FileEncoding Encoding() const { return encoding_; }
  // One row's line without the line end.
  std::string RowText(int r) const;
  // One row's pose text, as the player hands it to ConvMotionLine.
  std::string PoseText(int r) const;
  // The player's table of these rows: what ReadMotionTable makes of ToText().
  MotionTable Table() const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const EditRow& Row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
  const std::vector<EditRow>& Rows() const { return rows_; }
  // The row of an id; -1 when no row has it.
  int IndexOf(std::uint32_t id) const;

  // The step and the stop target as the file holds them.
  int StepOf(int r) const;
  int StopOf(int r) const;

  // Links for a step or stop target typed as a number at row r.
  RowLink StepLink(int r, int step) const;
  RowLink StopLink(int stop) const;

  // Replaces every row (undo and redo of structural edits); ids are kept as they are.
  void SetRows(std::vector<EditRow> rows);
  // Replaces row r's values; its id stays.
  void SetRow(int r, const EditRow& row);

  // Structural edits. Each returns false and changes nothing when it cannot be done, with the
  // reason (Japanese, for the status bar) in `why`.
  // Rows without an id get one.
  bool Insert(int at, std::vector<EditRow> rows, std::string* why = nullptr);
  bool Remove(int first, int count, std::vector<BrokenLink>* broken, std::string* why = nullptr);
  // Rows first..first+count-1 moved by `delta` places (negative: up).
  bool Move(int first, int count, int delta, std::string* why = nullptr);

 private:
  // `row` with a fresh id.
  EditRow WithId(EditRow row);
  void Reindex();
  // False when a stop target would name row 0, which a file cannot say (0 is "none").
  bool Writable(std::string* why) const;

  std::vector<EditRow> rows_;
  std::unordered_map<std::uint32_t, int> index_;
  std::uint32_t nextId_ = 1;
  std::string tail_;
  FileEncoding encoding_ = FileEncoding::Utf8;
  // Shift-JIS: the bytes the kept text was read from.
  std::string tailBytes_;
  // Shift-JIS: the bytes of the rows kept as written, by id, with the text they were read as.
  struct ReadAs {
    std::string text;
    std::string bytes;
  };
  std::unordered_map<std::uint32_t, ReadAs> inertBytes_;
};

// The canonical step text: a sign and at least two decimal digits ("+01", "-03", "+00").
std::string StepText(int step);
// The canonical stop target text: at least two upper-case hex digits ("00", "1A", "1FF").
std::string StopText(int stop);

}  // namespace marlu
