// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fixed-size tables indexed from a lower bound, fixed-width byte strings and
// short byte strings held in place.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/runtime.h"

namespace core {

// A table with the index range Lo..Hi; an index outside it is failure 9.
template <typename T, int Lo, int Hi>
class BoundedTable {
 public:
  static constexpr int Low = Lo;
  static constexpr int High = Hi;

  T& operator()(int i) { return items_[Slot(i)]; }
  const T& operator()(int i) const { return items_[Slot(i)]; }
  void Clear() { Fill(T{}); }
  void Fill(const T& value) { items_.fill(value); }
  // All elements in index order, for handing the table to a buffer-taking call.
  std::span<T> Span() { return items_; }

 private:
  // The check is inlined at every access; the failure, out of line, is not.
  static std::size_t Slot(int i) {
    if (i < Lo || i > Hi) [[unlikely]]
      OutOfRange(i);
    return static_cast<std::size_t>(i - Lo);
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void OutOfRange(int i) {
    Fail(IndexOutOfRange,
         "table index " + std::to_string(i) + " outside " + std::to_string(Lo) + ".." + std::to_string(Hi));
  }
  std::array<T, Hi - Lo + 1> items_{};
};

// A table of two indexes, each with its own bounds.
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class BoundedTable2 {
 public:
  T& operator()(int i, int j) { return rows_(i)(j); }
  const T& operator()(int i, int j) const { return rows_(i)(j); }
  // One blank element serves every row.
  void Clear() {
    const T blank{};
    for (int i = Lo1; i <= Hi1; ++i) rows_(i).Fill(blank);
  }

 private:
  BoundedTable<BoundedTable<T, Lo2, Hi2>, Lo1, Hi1> rows_;
};

// A byte string that always holds exactly N bytes: a shorter text is padded
// with blanks on the right, a longer one cut, whatever that does to a
// two-byte character.
template <std::size_t N>
class FixedString {
 public:
  FixedString() : text_(N, ' ') {}
  FixedString(std::string_view s) : FixedString() { Assign(s); }  // NOLINT: assignment from text is the point
  FixedString(const FixedString&) = default;
  // Copied in place, as text is assigned. There is no move: every one holds
  // its N bytes.
  FixedString& operator=(const FixedString& other) {
    if (this != &other) std::char_traits<char>::copy(text_.data(), other.text_.data(), N);
    return *this;
  }
  FixedString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  bool operator==(const FixedString&) const = default;

 private:
  // In place, nothing allocated: the N bytes held are blanked at once, a
  // fixed size, and the text copied over them; a text that is a view of this
  // string itself is moved first and only the rest blanked.
  void Assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    char* out = text_.data();
    const std::less<> before;  // a total order, for pointers into other objects too
    if (before(s.data(), out + N) && before(out, s.data() + n)) {
      std::char_traits<char>::move(out, s.data(), n);
      std::fill(out + n, out + N, ' ');
      return;
    }
    std::fill_n(out, N, ' ');
    std::char_traits<char>::copy(out, s.data(), n);
  }
  std::string text_;
};

// A byte string of at most N bytes (N below 8) held in place, for key codes
// and two-byte characters on paths that run for every key stroke: the bytes
// and the length share one machine word, so copying one never allocates
// and one is passed and returned in a register. A longer text is cut to N
// bytes.
template <std::size_t N>
class ShortString {
  static_assert(N > 0 && N < 8);
  using Word = std::conditional_t<(N < 4), std::uint32_t, std::uint64_t>;
  static constexpr int SizeShift = 8 * (sizeof(Word) - 1);
  static_assert(std::endian::native == std::endian::little, "byte i of the text is byte i of the word in memory");

 public:
  constexpr ShortString() = default;
  constexpr ShortString(std::string_view s) {  // NOLINT: assignment from text is the point
    const std::size_t n = std::min(s.size(), N);
    for (std::size_t i = 0; i < n; ++i) word_ |= Word{static_cast<unsigned char>(s[i])} << (8 * i);
    word_ |= static_cast<Word>(n) << SizeShift;
  }
  constexpr ShortString(const char* s) : ShortString(std::string_view(s)) {}  // NOLINT
  // The given bytes, NUL included.
  template <class... Bytes>
  static constexpr ShortString Of(Bytes... bytes) {
    static_assert(sizeof...(Bytes) <= N);
    const char text[] = {static_cast<char>(bytes)...};
    return ShortString(std::string_view(text, sizeof...(Bytes)));
  }
  ShortString(const std::string& s) : ShortString(std::string_view(s)) {}  // NOLINT
  // From a narrower one: the same bytes, moved as a word.
  template <std::size_t M, std::enable_if_t<(M <= N), int> = 0>
  constexpr ShortString(const ShortString<M>& s)  // NOLINT
      : word_(static_cast<Word>(s.Bytes()) | static_cast<Word>(s.size()) << SizeShift) {}

  operator std::string_view() const { return {reinterpret_cast<const char*>(&word_), size()}; }  // NOLINT
  std::string str() const { return std::string(std::string_view(*this)); }

  constexpr bool empty() const { return size() == 0; }
  constexpr std::size_t size() const { return word_ >> SizeShift; }
  constexpr char front() const { return (*this)[0]; }
  constexpr char operator[](std::size_t i) const { return static_cast<char>(word_ >> (8 * i)); }

  friend bool operator==(const ShortString& a, std::string_view b) { return std::string_view(a) == b; }
  // Two short strings of one width compare as words; a template, so that
  // text of other types is compared through the view above only.
  template <class Same, std::enable_if_t<std::is_same_v<Same, ShortString>, int> = 0>
  friend constexpr bool operator==(const ShortString& a, const Same& b) {
    return a.word_ == b.word_;
  }

 private:
  template <std::size_t>
  friend class ShortString;
  constexpr Word Bytes() const { return word_ & ((Word{1} << SizeShift) - 1); }
  Word word_ = 0;
};

}  // namespace core
