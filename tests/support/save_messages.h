// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message a failed save shows: a fixed first line, then a line that says why. Without Qt, so
// the core's tests use it too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marlu::testing {

inline constexpr const char* kSaveFailedMessage = "ファイルが保存できませんでした。";

namespace save_messages_detail {

inline void Expect(const std::vector<std::string>& messages, const std::string& why,
                   bool reasonStartsWithWhy) {
  ASSERT_EQ(messages.size(), 1u);
  const std::string head = std::string(kSaveFailedMessage) + "\n";
  ASSERT_TRUE(messages[0].starts_with(head)) << messages[0];
  EXPECT_GT(messages[0].size(), head.size()) << "the reason is missing";
  if (reasonStartsWithWhy) {
    EXPECT_TRUE(messages[0].starts_with(head + why)) << messages[0];
  } else {
    EXPECT_NE(messages[0].find(why, head.size()), std::string::npos) << messages[0];
  }
}

}  // namespace save_messages_detail

// `messages` is the one message of a failed save: the fixed text, then a line that says why and
// holds `why`.
inline void ExpectSaveFailed(const std::vector<std::string>& messages, const std::string& why) {
  save_messages_detail::Expect(messages, why, false);
}

// The same, with a reason that begins with `start`.
inline void ExpectSaveFailedBecause(const std::vector<std::string>& messages,
                                    const std::string& start) {
  save_messages_detail::Expect(messages, start, true);
}

}  // namespace marlu::testing
