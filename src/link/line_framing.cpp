// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/line_framing.h"

#include <algorithm>

namespace marlu {

void AppendReceived(std::string& buffer, std::string_view text) {
  // Counts the characters already after the buffer's last line feed, so a line split across two
  // reads shares one bound.
  std::size_t lastLf = buffer.rfind('\n');
  std::size_t unfinished = lastLf == std::string::npos ? buffer.size() : buffer.size() - lastLf - 1;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view part = text.substr(0, lf);
    // With 4090 kept and a 10-character part, room is 6: six are kept, four are dropped, and the
    // line feed after them still ends the line.
    std::size_t room = unfinished < kMaxUnfinishedLine ? kMaxUnfinishedLine - unfinished : 0;
    std::size_t take = std::min(room, part.size());
    buffer.append(part.substr(0, take));
    unfinished += take;
    if (lf == std::string_view::npos) break;
    buffer.push_back('\n');
    unfinished = 0;
    text.remove_prefix(lf + 1);
  }
}

std::vector<std::string> CutLines(std::string& buffer) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = buffer.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.emplace_back(buffer, start, lf - start);
  }
  // With no line feed in the buffer, start stays 0 and nothing is erased.
  buffer.erase(0, start);
  return lines;
}

}  // namespace marlu
