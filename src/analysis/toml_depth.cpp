// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/toml_depth.h"

#include <vector>

namespace marlu {
namespace {

class Scanner {
 public:
  Scanner(std::string_view text, int maxKeyParts, int maxNesting)
      : text_(text), maxKeyParts_(maxKeyParts), maxNesting_(maxNesting) {}

  std::optional<TomlDepthProblem> Run() {
    while (!problem_ && i_ < text_.size()) Statement();
    return problem_;
  }

 private:
  bool AtEnd() const { return i_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0';
  }
  void Next() {
    const auto c = static_cast<unsigned char>(text_[i_++]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      // A UTF-8 continuation byte belongs to the character before it.
      ++column_;
    }
  }
  void Fail(std::string message) {
    if (!problem_) problem_ = TomlDepthProblem{line_, column_, std::move(message)};
  }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) Next();
  }
  void SkipComment() {
    while (!AtEnd() && Peek() != '\n') Next();
  }

  // A string at the current quote, of either kind, one line or several.
  void SkipString() {
    const char quote = Peek();
    const bool multi = Peek(1) == quote && Peek(2) == quote;
    const bool escapes = quote == '"';
    for (int k = 0; k < (multi ? 3 : 1); ++k) Next();
    while (!AtEnd()) {
      if (escapes && Peek() == '\\') {
        Next();
        if (!AtEnd()) Next();
        continue;
      }
      if (!multi && Peek() == '\n') return;  // unterminated: the parser says so
      if (Peek() == quote && (!multi || (Peek(1) == quote && Peek(2) == quote))) {
        for (int k = 0; k < (multi ? 3 : 1); ++k) Next();
        return;
      }
      Next();
    }
  }

  // A key up to `end` (']' of a header, '=' of a pair), its dots counted.
  void Key(char end) {
    int parts = 1;
    while (!AtEnd() && !problem_ && Peek() != end && Peek() != '\n') {
      if (Peek() == '"' || Peek() == '\'') {
        SkipString();
      } else if (Peek() == '#') {
        return;
      } else {
        if (Peek() == '.' && ++parts > maxKeyParts_) {
          Fail("a key of more than " + std::to_string(maxKeyParts_) + " parts");
          return;
        }
        if (Peek() == '}' && end == '=') return;  // an empty inline table
        Next();
      }
    }
  }

  // A value up to the end of its line, arrays and inline tables across lines included.
  void Value() {
    std::vector<char> open;
    while (!AtEnd() && !problem_) {
      const char c = Peek();
      if (c == '"' || c == '\'') {
        SkipString();
      } else if (c == '#') {
        SkipComment();
      } else if (c == '\n') {
        if (open.empty()) return;
        Next();
      } else if (c == '[' || c == '{') {
        open.push_back(c);
        if (static_cast<int>(open.size()) > maxNesting_) {
          Fail("values nested more than " + std::to_string(maxNesting_) + " deep");
          return;
        }
        Next();
        if (c == '{') InlineKey();
      } else if (c == ']' || c == '}') {
        if (!open.empty()) open.pop_back();
        Next();
      } else if (c == ',' && !open.empty() && open.back() == '{') {
        Next();
        InlineKey();
      } else {
        Next();
      }
    }
  }

  void InlineKey() {
    SkipBlanks();
    Key('=');
    if (Peek() == '=') Next();
  }

  // One line: a table header, a key and its value, or nothing.
  void Statement() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) {
      Next();
    }
    if (AtEnd()) return;
    if (Peek() == '#') {
      SkipComment();
    } else if (Peek() == '[') {
      Next();
      if (Peek() == '[') Next();
      Key(']');
      SkipComment();
    } else {
      Key('=');
      if (Peek() == '=') {
        Next();
        Value();
      } else {
        SkipComment();
      }
    }
  }

  std::string_view text_;
  int maxKeyParts_;
  int maxNesting_;
  std::size_t i_ = 0;
  int line_ = 1;
  int column_ = 1;
  std::optional<TomlDepthProblem> problem_;
};

}  // namespace

std::optional<TomlDepthProblem> TomlTooDeep(std::string_view text, int maxKeyParts,
                                            int maxNesting) {
  return Scanner(text, maxKeyParts, maxNesting).Run();
}

}  // namespace marlu
