// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/numtext.h"
#include "common/text_decoding.h"
#include "common/text_lines.h"
#include "motions/motion_recorder.h"
#include "motions/player_walk.h"

namespace marlu {
namespace {

// Converts motion file text or bytes into editable rows and writes them back out. FromText reads
// the player's table and gives each row an id. It only then turns numeric steps and stop targets
// into links, because a link to a later row needs that row's id. StepOf and StopOf turn links back
// into numbers from the rows' current positions, so ToText, ToBytes and Table write numbers that
// follow moved rows. Insert, Remove and Move copy the rows first, then reindex, and restore the
// copy when Writable rejects the result. For Shift-JIS files, the tail and unchanged inert rows
// are written back from the bytes they were read from.
EditRow RowFromPose(std::string_view pose, const ChannelTable& table) {
  EditRow row;
  // A pose PoseMoves rejects is kept verbatim in inert. Its time and positions keep their
  // defaults, because PoseText returns inert for it instead.
  if (!PoseMoves(pose)) {
    row.inert = std::string(pose);
    return row;
  }
  // Fields stand at character positions, so one byte per character keeps a multi-byte character
  // from shifting the fields after it, as in ConvMotionLine.
  const std::string one = OneBytePerChar(pose, kNotAscii);
  row.time = ReadHexField(one, 1);
  // Counts the complete three-character groups after the first three, for example 20 characters
  // gives 20/3-1 = 5 channels. A negative k only means every channel is padded.
  const int k = std::min(static_cast<int>(one.size() / 3) - 1, kChannels);
  for (int n = 1; n <= kChannels; ++n) {
    // Channels the text does not reach are padded with blanks by Motion: servo position 0.
    const int v = n <= k ? ReadHexField(one, static_cast<std::size_t>(3 * n + 1))
                         : RecordedLogical(table, n, 0);
    row.pos[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(v);
  }
  return row;
}

// Where the text after the last row begins: past that row's line end.
std::size_t TailStart(std::string_view text, std::string_view lastLine) {
  // lastLine must be a view into this same text, so the pointer difference is its offset.
  std::size_t at = static_cast<std::size_t>(lastLine.data() - text.data()) + lastLine.size();
  // Skips exactly one line end of any kind (CR LF, lone CR or lone LF), so the tail starts at the
  // next line's first character.
  if (at < text.size() && text[at] == '\r') {
    ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  } else if (at < text.size() && text[at] == '\n') {
    ++at;
  }
  return at;
}

}  // namespace

std::string StepText(int step) {
  char buf[16];
  // For example -3 gives "-03" and 120 gives "+120".
  std::snprintf(buf, sizeof buf, "%c%02d", step < 0 ? '-' : '+', std::abs(step));
  return buf;
}

std::string StopText(int stop) {
  char buf[16];
  // A negative stop is written as "00".
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(std::max(stop, 0)));
  return buf;
}

MotionDocument MotionDocument::FromText(std::string_view text, const ChannelTable& table) {
  const MotionTable read = ReadMotionTable(text);
  MotionDocument doc;
  int count = 0;
  while (count < kMaxRows && !read[static_cast<std::size_t>(count)].pose.empty()) ++count;
  doc.rows_.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    doc.rows_.push_back(doc.WithId(RowFromPose(read[static_cast<std::size_t>(r)].pose, table)));
  }
  // Builds index_ and raises nextId_ so that later IndexOf calls and WithId see these rows.
  doc.Reindex();
  // Links once every row has its id.
  for (int r = 0; r < count; ++r) {
    const MotionRow& m = read[static_cast<std::size_t>(r)];
    EditRow& row = doc.rows_[static_cast<std::size_t>(r)];
    row.step = doc.StepLink(r, m.step);
    row.stop = doc.StopLink(m.stop);
  }
  // With no rows, the whole text is kept as the tail.
  if (count == 0) {
    doc.tail_ = std::string(text);
  } else {
    // Rows are the first count lines of the text, so lines[count-1] is the last row's line.
    const std::vector<std::string_view> lines = SplitLines(text);
    doc.tail_ =
        std::string(text.substr(TailStart(text, lines[static_cast<std::size_t>(count - 1)])));
  }
  return doc;
}

MotionDocument MotionDocument::FromBytes(std::string_view bytes, const ChannelTable& table) {
  const std::string text = DecodeTextBytes(bytes);
  MotionDocument doc = FromText(text, table);
  std::string_view body = bytes;
  // A BOM is skipped before the UTF-8 test, so a UTF-8 file that starts with a BOM is not taken
  // for Shift-JIS.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (IsValidUtf8(body)) return doc;
  doc.encoding_ = FileEncoding::ShiftJis;
  // Decoding keeps every CR and LF where it stands (no Shift-JIS second byte is one), so the
  // bytes have the same lines as the text.
  const std::vector<std::string_view> lines = SplitLines(bytes);
  const int count = doc.RowCount();
  doc.tailBytes_ =
      count == 0
          ? std::string(bytes)
          : std::string(bytes.substr(TailStart(bytes, lines[static_cast<std::size_t>(count - 1)])));
  for (int r = 0; r < count; ++r) {
    const EditRow& row = doc.Row(r);
    if (row.inert.empty()) continue;
    const std::string_view line = lines[static_cast<std::size_t>(r)];
    // Keeps the line's bytes up to the first comma, which is the pose field, along with the text
    // they decoded to, so ToBytes can tell whether the row is unchanged.
    doc.inertBytes_[row.id] = ReadAs{row.inert, std::string(line.substr(0, line.find(',')))};
  }
  return doc;
}

std::optional<std::string> MotionDocument::ToBytes(std::string* unwritable) const {
  if (encoding_ == FileEncoding::Utf8) return ToText();
  std::string bytes;
  // Reserves about 84 bytes per row, the size of a full canonical line.
  bytes.reserve(rows_.size() * 84 + tailBytes_.size());
  bool whole = true;
  // A row that fails to encode clears whole, but the loop still runs over every row before nothing
  // is returned.
  const auto encode = [&](std::string_view text) {
    const std::optional<std::string> encoded = EncodeCp932(text, unwritable);
    if (encoded) {
      bytes += *encoded;
    } else {
      whole = false;
    }
  };
  for (int r = 0; r < RowCount(); ++r) {
    const EditRow& row = Row(r);
    const auto read = inertBytes_.find(row.id);
    // Raw bytes are used only while the inert text still equals what was read; an edited inert row
    // is encoded afresh.
    if (!row.inert.empty() && read != inertBytes_.end() && read->second.text == row.inert) {
      bytes += read->second.bytes;
    } else {
      encode(PoseText(r));
    }
    // Step and stop text is ASCII, so it is appended without encoding.
    bytes += "," + StepText(StepOf(r)) + "!" + StopText(StopOf(r)) + "\r\n";
  }
  // Nothing in the editor changes the kept text.
  bytes += tailBytes_;
  if (!whole) return std::nullopt;
  return bytes;
}

EditRow MotionDocument::WithId(EditRow row) {
  // nextId_ starts at 1, so id 0 keeps meaning "not in a document".
  row.id = nextId_++;
  return row;
}

void MotionDocument::Reindex() {
  index_.clear();
  index_.reserve(rows_.size());
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    index_[rows_[r].id] = static_cast<int>(r);
    // Raises nextId_ past every id present, so rows brought in by SetRows or Insert cannot collide
    // with later fresh ids.
    nextId_ = std::max(nextId_, rows_[r].id + 1);
  }
}

int MotionDocument::IndexOf(std::uint32_t id) const {
  auto it = index_.find(id);
  return it == index_.end() ? -1 : it->second;
}

RowLink MotionDocument::StepLink(int r, int step) const {
  if (step == 0) return {};
  // A step of 1 becomes Next rather than a link to one row, so it keeps pointing at whichever row
  // follows after edits.
  if (step == 1) return {RowLink::Kind::Next, 0, false};
  const int target = r + step;
  // For example r=3 and step=-2 links to row 1's id, while step=300 in a 10-row file stays Fixed
  // at 300.
  if (target >= 0 && target < RowCount()) {
    return {RowLink::Kind::Row, static_cast<std::int32_t>(Row(target).id), false};
  }
  return {RowLink::Kind::Fixed, step, false};
}

RowLink MotionDocument::StopLink(int stop) const {
  if (stop == 0) return {};
  // Stop 0 means none, so only 1 to RowCount()-1 can name a row; anything else is kept as written.
  if (stop > 0 && stop < RowCount()) {
    return {RowLink::Kind::Row, static_cast<std::int32_t>(Row(stop).id), false};
  }
  return {RowLink::Kind::Fixed, stop, false};
}

int MotionDocument::StepOf(int r) const {
  const RowLink& link = Row(r).step;
  switch (link.kind) {
    case RowLink::Kind::None:
      return 0;
    case RowLink::Kind::Next:
      return 1;
    case RowLink::Kind::Row:
      // The distance is recomputed from current positions, for example a target now at index 7
      // seen from r=4 gives +3.
      return IndexOf(static_cast<std::uint32_t>(link.value)) - r;
    case RowLink::Kind::Fixed:
      return link.value;
  }
  return 0;
}

int MotionDocument::StopOf(int r) const {
  const RowLink& link = Row(r).stop;
  switch (link.kind) {
    case RowLink::Kind::None:
    // StopLink never makes Next, and it is written as no stop target.
    case RowLink::Kind::Next:
      return 0;
    case RowLink::Kind::Row:
      return IndexOf(static_cast<std::uint32_t>(link.value));
    case RowLink::Kind::Fixed:
      return link.value;
  }
  return 0;
}

std::string MotionDocument::PoseText(int r) const {
  const EditRow& row = Row(r);
  if (!row.inert.empty()) return row.inert;
  std::string pose = "@";
  // One "@" plus 25 fields of three characters (time, then 24 channels), 75 characters in all.
  pose.reserve(3 * (kChannels + 1));
  AppendHex2(pose, row.time, true);
  for (int n = 1; n <= kChannels; ++n) {
    pose.push_back(ChannelLetter(n));
    AppendHex2(pose, row.pos[static_cast<std::size_t>(n - 1)], true);
  }
  return pose;
}

std::string MotionDocument::RowText(int r) const {
  return PoseText(r) + "," + StepText(StepOf(r)) + "!" + StopText(StopOf(r));
}

std::string MotionDocument::ToText() const {
  std::string text;
  text.reserve(rows_.size() * 84 + tail_.size());
  for (int r = 0; r < RowCount(); ++r) {
    text += RowText(r);
    text += "\r\n";
  }
  text += tail_;
  return text;
}

MotionTable MotionDocument::Table() const {
  MotionTable table;
  // Rows past RowCount stay with an empty pose, which ends the table for the player.
  for (int r = 0; r < RowCount(); ++r) {
    MotionRow& m = table[static_cast<std::size_t>(r)];
    m.pose = PoseText(r);
    m.step = static_cast<std::int16_t>(StepOf(r));
    m.stop = static_cast<std::int16_t>(StopOf(r));
  }
  return table;
}

void MotionDocument::SetRows(std::vector<EditRow> rows) {
  rows_ = std::move(rows);
  // Ids are kept as given, and Reindex raises nextId_ past them.
  Reindex();
}

void MotionDocument::SetRow(int r, const EditRow& row) {
  EditRow& at = rows_[static_cast<std::size_t>(r)];
  const std::uint32_t id = at.id;
  at = row;
  // The id stays, so links naming this row still find it, and index_ needs no update.
  at.id = id;
}

bool MotionDocument::Writable(std::string* why) const {
  for (const EditRow& row : rows_) {
    if (row.stop.kind == RowLink::Kind::Row &&
        IndexOf(static_cast<std::uint32_t>(row.stop.value)) == 0) {
      if (why) *why = "停止先の行を00にはできません（00は停止先なしの意味です）。";
      return false;
    }
  }
  return true;
}

bool MotionDocument::Insert(int at, std::vector<EditRow> rows, std::string* why) {
  // at == RowCount() appends.
  if (at < 0 || at > RowCount()) return false;
  if (RowCount() + static_cast<int>(rows.size()) > kMaxRows) {
    if (why) *why = "モーションファイルは256行までです。";
    return false;
  }
  for (EditRow& row : rows) {
    // Rows without an id, or with one already in the document (a pasted copy), get fresh ids.
    // Others keep theirs, so links naming those ids find them again.
    if (row.id == 0 || IndexOf(row.id) >= 0) row = WithId(std::move(row));
  }
  std::vector<EditRow> before = rows_;
  rows_.insert(rows_.begin() + at, rows.begin(), rows.end());
  Reindex();
  if (!Writable(why)) {
    SetRows(std::move(before));
    return false;
  }
  return true;
}

bool MotionDocument::Remove(int first, int count, std::vector<BrokenLink>* broken,
                            std::string* why) {
  if (first < 0 || count <= 0 || first + count > RowCount()) return false;
  std::vector<EditRow> before = rows_;
  // Positions before the cut, used to tell whether a link's target is among the removed rows.
  const std::unordered_map<std::uint32_t, int> oldIndex = index_;
  const auto cut = [&](int r) { return r >= first && r < first + count; };
  std::vector<EditRow> kept;
  kept.reserve(rows_.size() - static_cast<std::size_t>(count));
  std::vector<BrokenLink> lost;
  for (int r = 0; r < RowCount(); ++r) {
    if (cut(r)) continue;
    EditRow row = rows_[static_cast<std::size_t>(r)];
    // The row's index after the deletion, which is what BrokenLink reports.
    const int at = static_cast<int>(kept.size());
    // A link to a deleted row keeps the number it stood for and is reported, never re-aimed.
    if (row.step.kind == RowLink::Kind::Row) {
      const int target = oldIndex.at(static_cast<std::uint32_t>(row.step.value));
      if (cut(target)) {
        // The step keeps the distance it stood for from the row's old position, for example row 2
        // stepping to removed row 5 becomes Fixed +3.
        row.step = {RowLink::Kind::Fixed, target - r, true};
        lost.push_back({at, false, target});
      }
    }
    if (row.stop.kind == RowLink::Kind::Row) {
      const int target = oldIndex.at(static_cast<std::uint32_t>(row.stop.value));
      if (cut(target)) {
        // A stop target is absolute, so it keeps the removed row's old number.
        row.stop = {RowLink::Kind::Fixed, target, true};
        lost.push_back({at, true, target});
      }
    }
    kept.push_back(std::move(row));
  }
  rows_ = std::move(kept);
  Reindex();
  if (!Writable(why)) {
    SetRows(std::move(before));
    return false;
  }
  // broken is filled only when the removal succeeds.
  if (broken) *broken = std::move(lost);
  return true;
}

bool MotionDocument::Move(int first, int count, int delta, std::string* why) {
  if (count <= 0 || first < 0 || first + count > RowCount()) return false;
  // Rejects a block pushed past either end, and a zero move.
  if (first + delta < 0 || first + count + delta > RowCount() || delta == 0) return false;
  std::vector<EditRow> before = rows_;
  auto begin = rows_.begin();
  if (delta < 0) {
    // Rotates the block together with the delta rows above it, for example first=4, count=2,
    // delta=-1 turns rows 3,4,5 into 4,5,3.
    std::rotate(begin + first + delta, begin + first, begin + first + count);
  } else {
    std::rotate(begin + first, begin + first + count, begin + first + count + delta);
  }
  Reindex();
  // A move can bring a stop-linked row to index 0, which Writable rejects.
  if (!Writable(why)) {
    SetRows(std::move(before));
    return false;
  }
  return true;
}

}  // namespace marlu
