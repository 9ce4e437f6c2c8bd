// SPDX-License-Identifier: GPL-2.0-or-later
// A ComposeKey call that finds no key allocates nothing and draws nothing.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "compose_fixture.h"

namespace htget_test {
namespace {

TEST_F(ComposeTest, IdlePollAllocatesAndDrawsNothing) {
  struct Case {
    const char* script;  // leaves the automaton idle before the polls without a key
    int keysBefore;
  };
  for (const Case& c : {Case{"wait:1000", 0}, Case{"\"gk\" wait:1000", 2}}) {
    Keys(c.script);
    for (int i = 0; i < c.keysBefore; ++i) Compose();
    const long before = allocations::Count();
    const std::uint64_t frame = display::FrameVersion();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(Compose(), "");
    EXPECT_EQ(allocations::Count() - before, 0) << c.script;
    delete new std::string(64, 'x');
    EXPECT_GT(allocations::Count() - before, 0) << "the count works";
    EXPECT_EQ(display::FrameVersion(), frame) << c.script;
  }
}

}  // namespace
}  // namespace htget_test
