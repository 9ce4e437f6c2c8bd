// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/script.h"

#include <cctype>
#include <charconv>
#include <map>
#include <stdexcept>

namespace display {
namespace {

constexpr std::uint8_t LeftShift = 0x02;
constexpr std::uint8_t Ctrl = 0x04;
constexpr std::uint8_t Alt = 0x08;

std::string Extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

const std::map<std::string, KeyPress, std::less<>>& NamedKeys() {
  static const std::map<std::string, KeyPress, std::less<>> keys = [] {
    std::map<std::string, KeyPress, std::less<>> k = {
        {"Enter", {"\r", 0}},
        {"Esc", {"\x1b", 0}},
        // The window's close request.
        {"close", {"\x1b", 0, true}},
        {"Tab", {"\t", 0}},
        {"Backspace", {"\b", 0}},
        {"Space", {" ", 0}},
        {"Up", {Extended(72), 0}},
        {"Down", {Extended(80), 0}},
        {"Left", {Extended(75), 0}},
        {"Right", {Extended(77), 0}},
        {"Home", {Extended(71), 0}},
        {"End", {Extended(79), 0}},
        {"PageUp", {Extended(73), 0}},
        {"PageDown", {Extended(81), 0}},
        {"Ctrl+Y", {"\x19", Ctrl}},
        {"Ctrl+Z", {"\x1a", Ctrl}},
        {"Insert", {Extended(82), 0}},
        {"Delete", {Extended(83), 0}},
        {"Alt+B", {Extended(48), Alt}},
        {"Shift+Space", {" ", LeftShift}},
        {"Alt+Space", {" ", Alt}},
        {"F11", {Extended(133), 0}},
        {"F12", {Extended(134), 0}},
    };
    for (int f = 1; f <= 10; ++f) k["F" + std::to_string(f)] = {Extended(58 + f), 0};
    return k;
  }();
  return keys;
}

// Characters that need Shift on a US PC keyboard.
bool NeedsShift(char c) { return std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(c) != std::string_view::npos; }

KeyPress TypedCharacter(char c, bool capsLock) {
  const unsigned char u = static_cast<unsigned char>(c);
  const char typed =
      capsLock && std::isalpha(u) ? static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u)) : c;
  KeyPress key{KeyCode::Of(typed), 0};
  if (std::isupper(u) || NeedsShift(c)) key.shift = LeftShift;
  return key;
}

long Number(std::string_view digits, long low, long high, const std::string& where) {
  long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < low || value > high) {
    throw std::invalid_argument(where + ": expected a number " + std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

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

  void String() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\') {
        if (pos_ >= text_.size()) break;
        c = text_[pos_++];
        if (c != '"' && c != '\\') throw std::invalid_argument(Where(text_.substr(start, pos_ - start)));
      }
      if (c < 32 || c > 126) throw std::invalid_argument(Where(text_.substr(start, pos_ - start)));
      steps_.push_back({ScriptStep::Kind::Key, TypedCharacter(c, capsLock_), 0, {}});
    }
    if (pos_ >= text_.size()) throw std::invalid_argument(Where(text_.substr(start)) + " (unclosed string)");
    ++pos_;
  }

  void Token() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    const std::string where = Where(token);
    if (auto named = NamedKeys().find(token); named != NamedKeys().end()) {
      steps_.push_back({ScriptStep::Kind::Key, named->second, 0, {}});
    } else if (token == "CapsLock") {
      capsLock_ = !capsLock_;
    } else if (token.starts_with("byte:")) {
      const long n = Number(token.substr(5), 0, 255, where);
      steps_.push_back({ScriptStep::Kind::Key, {std::string(1, static_cast<char>(n)), 0}, 0, {}});
    } else if (token.starts_with("ext:")) {
      const long n = Number(token.substr(4), 0, 255, where);
      steps_.push_back({ScriptStep::Kind::Key, {Extended(static_cast<int>(n)), 0}, 0, {}});
    } else if (token.starts_with("wait:")) {
      steps_.push_back({ScriptStep::Kind::Wait, {}, Number(token.substr(5), 0, 1000000000, where), {}});
    } else if (token.starts_with("shot:") && token.size() > 5 && token.find('/') == std::string_view::npos) {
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
