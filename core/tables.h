// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fixed-size tables indexed from a lower bound, and fixed-width byte strings.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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
  void Clear() { items_.fill(T{}); }
  // All elements in index order, for handing the table to a buffer-taking call.
  std::span<T> Span() { return items_; }

 private:
  static std::size_t Slot(int i) {
    if (i < Lo || i > Hi) {
      Fail(IndexOutOfRange,
           "table index " + std::to_string(i) + " outside " + std::to_string(Lo) + ".." + std::to_string(Hi));
    }
    return static_cast<std::size_t>(i - Lo);
  }
  std::array<T, Hi - Lo + 1> items_{};
};

// A table of two indexes, each with its own bounds.
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class BoundedTable2 {
 public:
  T& operator()(int i, int j) { return rows_(i)(j); }
  const T& operator()(int i, int j) const { return rows_(i)(j); }
  void Clear() {
    for (int i = Lo1; i <= Hi1; ++i) rows_(i).Clear();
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
  FixedString(std::string_view s) { Assign(s); }  // NOLINT: assignment from text is the point
  FixedString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  bool operator==(const FixedString&) const = default;

 private:
  void Assign(std::string_view s) {
    text_.assign(s.substr(0, N));
    text_.resize(N, ' ');
  }
  std::string text_;
};

}  // namespace core
