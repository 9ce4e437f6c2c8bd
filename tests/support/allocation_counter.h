// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Counts every allocation the program makes through operator new, for the
// tests and benchmarks that check a path allocates nothing. Link
// allocation_counter.cpp into the executable (zarn_count_allocations).

namespace allocations {

// Allocations made so far by the whole process.
long Count();

}  // namespace allocations
