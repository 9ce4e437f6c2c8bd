// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as a syllable counts table and as a hunspell
// dictionary. A table is either refused (std::runtime_error) or written out
// and read back to the same counts; a dictionary yields at most one
// syllable per six bytes (two three-byte jamo). Anything else, a crash or a
// sanitizer report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/fontgen/counts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream dictionary(bytes);
  const fontgen::SyllableCounts found = fontgen::CountSyllables(dictionary);
  if (std::accumulate(found.begin(), found.end(), 0L) > static_cast<long>(size / 6)) {
    std::fprintf(stderr, "more syllables than the bytes can hold\n");
    std::abort();
  }
  fontgen::SyllableCounts counts;
  try {
    std::istringstream table(bytes);
    counts = fontgen::ReadSyllableCounts(table, "input");
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::ostringstream written;
  fontgen::WriteSyllableCounts(written, counts, "the fuzzer");
  std::istringstream again(written.str());
  if (fontgen::ReadSyllableCounts(again, "written") != counts) {
    std::fprintf(stderr, "a written table reads back different\n");
    std::abort();
  }
  return 0;
}
