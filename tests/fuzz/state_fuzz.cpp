// SPDX-License-Identifier: GPL-2.0-or-later
// The finder's state file, read back: any bytes, given the digest they
// would need (appended here, so that the fuzzer gets past it), are refused
// with a note or give candidates that can be counted and narrowed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/model/scan.h"
#include "editor/model/scan_state.h"
#include "storage/digest.h"

namespace {

const std::string& StatePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zarn-fuzz-state-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    static const std::string base = pattern;
    std::atexit([] { std::filesystem::remove_all(base); });
    return base + "/state";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  storage::Digest digest;
  digest.Add(bytes.data(), bytes.size());
  const std::uint64_t d = digest.Value();
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(d >> (8 * i) & 0xFF));
  std::ofstream(StatePath(), std::ios::binary | std::ios::trunc) << bytes;
  const editor::scan::KeptCandidates kept = editor::scan::LoadCandidates(StatePath(), "game");
  if (!kept.candidates) {
    if (kept.note.empty()) std::abort();  // a file that is there is never silently dropped
    return 0;
  }
  const std::string now(static_cast<std::size_t>(std::min<std::uint64_t>(kept.candidates->size, 4096)), '\x01');
  editor::scan::Count(*kept.candidates, 16);
  editor::scan::Count(editor::scan::Narrow(*kept.candidates, now, {editor::scan::Test::Increased, 0, 0, ""}), 16);
  return 0;
}
