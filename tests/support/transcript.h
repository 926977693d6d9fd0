// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading back the transcript a --log run leaves: one record a line, each "<ms> <what>".

#include <string>
#include <vector>

namespace marlu::testing {

// The records of a transcript, one per line; a last line without its line feed counts too.
inline std::vector<std::string> Records(const std::string& log) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find('\n', start);
    records.push_back(log.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return records;
}

// A record's time stamp, and what it says after that.
inline std::string TimeOf(const std::string& record) { return record.substr(0, record.find(' ')); }
inline std::string WhatOf(const std::string& record) { return record.substr(record.find(' ') + 1); }

}  // namespace marlu::testing
