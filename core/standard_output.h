// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The end of every program: what it wrote on standard output must have
// arrived (a full disk, a closed terminal), or the run did not do its job.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace core {

// Flushes standard output and returns `status`, or 1 (with a line on
// standard error naming `program`) when anything written there was lost
// and `status` did not already say a failure.
inline int EndWithOutputChecked(std::string_view program, int status) {
  errno = 0;
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!lost) return status;
  const int error = errno;
  std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n", static_cast<int>(program.size()), program.data(),
               error != 0 ? std::strerror(error) : "write error");
  return status != 0 ? status : 1;
}

}  // namespace core
