# SPDX-License-Identifier: GPL-2.0-or-later
# zarn_count_allocations(TARGET): links the operator new that counts every
# allocation (allocations::Count) into TARGET.
function(zarn_count_allocations target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/allocation_counter.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()
