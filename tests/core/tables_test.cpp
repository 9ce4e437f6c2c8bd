// SPDX-License-Identifier: GPL-2.0-or-later
// Fixed-width strings as the tables hold them, and the bounds of a table.
#include "core/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace core {
namespace {

TEST(FixedString, HoldsExactlyItsWidthWhateverIsAssigned) {
  struct Case {
    std::string text;
    std::string held;
  };
  const Case cases[] = {
      {"", "     "},
      {"ab", "ab   "},
      {"abcde", "abcde"},
      {"abcdefgh", "abcde"},
      {std::string("a\0b", 3), std::string("a\0b  ", 5)},
      {"\x88\x61\x88", "\x88\x61\x88  "},  // a two-byte character and the first byte of another
      {"abcd\x88\x61", "abcd\x88"},        // cut in the middle of a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedString<5> assigned("zzzzz");
    assigned = c.text;
    EXPECT_EQ(assigned.str(), c.held);
    EXPECT_EQ(FixedString<5>(c.text).str(), c.held);
  }
  EXPECT_EQ(FixedString<5>().str(), "     ");
}

// Wider than a string holds in place, copies (a fixed-width string has
// no move of its own: every one keeps its bytes) and a view of the
// string's own text all leave the full width.
TEST(FixedString, CopiesAndItsOwnTextKeepTheWidth) {
  FixedString<30> name("a long name, longer than 15");
  FixedString<30> other("other");
  other = name;
  EXPECT_EQ(other, name);
  FixedString<30> copied = name;
  EXPECT_EQ(copied.str(), "a long name, longer than 15   ");
  name = "short";  // the copy keeps its own bytes
  EXPECT_EQ(name.str(), std::string("short") + std::string(25, ' '));
  EXPECT_EQ(copied.str(), "a long name, longer than 15   ");
  name = copied;
  copied = "again";
  EXPECT_EQ(copied.str(), std::string("again") + std::string(25, ' '));
  name = std::string_view(name.str()).substr(7);  // overlapping, shifted towards the start
  EXPECT_EQ(name.str(), "name, longer than 15          ");
  name = std::string_view(name.str()).substr(0, 4);
  EXPECT_EQ(name.str(), "name" + std::string(26, ' '));
  const FixedString<30>& same = name;
  name = same;
  EXPECT_EQ(name.str(), "name" + std::string(26, ' '));
}

TEST(BoundedTable, AnIndexOutsideTheBoundsIsFailure9) {
  BoundedTable<FixedString<20>, 1, 3> table;
  for (const int i : {0, 4, -1}) {
    SCOPED_TRACE(i);
    try {
      table(i) = "x";
      ADD_FAILURE() << "no failure";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.code(), IndexOutOfRange);
      EXPECT_EQ(std::string(failure.what()), "table index " + std::to_string(i) + " outside 1..3");
    }
  }
  table(3) = "three";
  EXPECT_EQ(std::as_const(table)(3).str(), "three" + std::string(15, ' '));
}

TEST(BoundedTable, ClearGivesEveryElementItsStartValue) {
  BoundedTable2<FixedString<20>, 1, 3, 1, 4> names;
  BoundedTable<int, -2, 2> numbers;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) names(i, j) = "name " + std::to_string(i * 10 + j);
  }
  for (int i = -2; i <= 2; ++i) numbers(i) = i + 7;
  names.Clear();
  numbers.Clear();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(names(i, j).str(), std::string(20, ' ')) << i << "," << j;
  }
  for (int i = -2; i <= 2; ++i) EXPECT_EQ(numbers(i), 0) << i;
}

}  // namespace
}  // namespace core
