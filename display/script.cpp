// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/script.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "display/key_table.h"
#include "display/keymap.h"

namespace display {
namespace {

// The window's close request: Esc, marked as the window's.
constexpr std::string_view CloseToken = "close";

// Caps Lock swaps the case of letters only, while Shift follows the character as written: with the
// lock on, 'A' becomes code 'a' with Shift held.
KeyPress TypedCharacter(char c, bool capsLock) {
  const unsigned char u = static_cast<unsigned char>(c);
  const char typed =
      capsLock && std::isalpha(u) ? static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u)) : c;
  KeyPress key{KeyCode::Of(typed), 0};
  if (TypedWithShift(c)) key.shift = ShiftLeft;
  return key;
}

// Both bounds are inclusive. The whole text must be consumed, so "12x", an empty value and an
// overflowing one fail just like a number out of range.
long Number(std::string_view digits, long low, long high, const std::string& where) {
  long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < low || value > high) {
    throw std::invalid_argument(where + ": expected a number " + std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

// Walks the text once: Run skips space, then String or Token takes the next item and appends its
// steps. Position, line and Caps Lock state carry over between items, so an instance serves a
// single Run. Text and source are only borrowed and must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  std::vector<ScriptStep> Run() {
    while (SkipSpace()) {
      if (text_[pos_] == '"') {
        String();
      } else {
        Token();
      }
    }
    return steps_;
  }

 private:
  // Lines are counted only here, which suffices because String rejects a newline inside quotes.
  bool SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    return pos_ < text_.size();
  }

  std::string Where(std::string_view token) const {
    return source_ + ":" + std::to_string(line_) + ": bad token '" + std::string(token) + "'";
  }

  // Adds one key step per character, so an empty string adds none. The start stays on the opening
  // quote so that errors show it.
  void String() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\') {
        // A backslash ending the text falls through to the unclosed string error.
        if (pos_ >= text_.size()) break;
        c = text_[pos_++];
        if (c != '"' && c != '\\') throw std::invalid_argument(Where(text_.substr(start, pos_ - start)));
      }
      // Bytes from 128 up fail either way: they are negative where char is signed and above 126
      // where it is not.
      if (c < 32 || c > 126) throw std::invalid_argument(Where(text_.substr(start, pos_ - start)));
      steps_.push_back({ScriptStep::Kind::Key, TypedCharacter(c, capsLock_), 0, {}});
    }
    if (pos_ >= text_.size()) throw std::invalid_argument(Where(text_.substr(start)) + " (unclosed string)");
    ++pos_;
  }

  // A token runs to the next whitespace, so a quote inside it starts no string. Named keys are
  // tried first and win over the forms below.
  void Token() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    const std::string where = Where(token);
    if (const auto named = NamedKeyOfToken(token)) {
      steps_.push_back({ScriptStep::Kind::Key, {named->code, named->shift}, 0, {}});
    } else if (token == CloseToken) {
      steps_.push_back({ScriptStep::Kind::Key, {Named(KeyId::Esc).code, 0, true}, 0, {}});
    } else if (token == "CapsLock") {
      // Adds no step; it changes how later strings are typed.
      capsLock_ = !capsLock_;
    } else if (token.starts_with("byte:")) {
      const long n = Number(token.substr(5), 0, 255, where);
      // The count constructor keeps byte:0 as a one-byte code instead of an empty one.
      steps_.push_back({ScriptStep::Kind::Key, {std::string(1, static_cast<char>(n)), 0}, 0, {}});
    } else if (token.starts_with("ext:")) {
      const long n = Number(token.substr(4), 0, 255, where);
      steps_.push_back({ScriptStep::Kind::Key, {Scan(static_cast<int>(n)), 0}, 0, {}});
    } else if (token.starts_with("wait:")) {
      steps_.push_back({ScriptStep::Kind::Wait, {}, Number(token.substr(5), 0, 1000000000, where), {}});
    } else if (token.starts_with("shot:") && token.size() > 5 && token.find('/') == std::string_view::npos) {
      // A bare "shot:" or a name containing a slash ends up as a bad token.
      steps_.push_back({ScriptStep::Kind::Shot, {}, 0, std::string(token.substr(5))});
    } else {
      throw std::invalid_argument(where);
    }
  }

  std::string_view text_;
  const std::string& source_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool capsLock_ = false;
  std::vector<ScriptStep> steps_;
};

}  // namespace

std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& source) {
  return Parser(text, source).Run();
}

}  // namespace display
