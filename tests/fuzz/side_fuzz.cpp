// SPDX-License-Identifier: GPL-2.0-or-later
// The side file's reader on any bytes, against a definition of every kind
// of entry: it reads them or refuses with a line of the text, and what it
// reads names only entries that exist and fits its own rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "editor/model/globals.h"
#include "editor/model/side_file.h"

namespace {

const std::vector<editor::EntryShape> Entries = {
    {editor::KindNumber, 10, 999}, {editor::KindNumber, 12, 255}, {editor::KindString, 13, 8},
    {editor::KindReference, 0, 0}, {editor::KindItem, 21, 0},     {editor::KindNumber, 30, -1},
    {editor::KindNumber, 0, 9},
};

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  editor::SideFile side;
  try {
    side = editor::ParseSideFile(text, Entries);
  } catch (const editor::SideFileError& error) {
    Require(error.line() >= 1 && error.line() <= lines);
    return 0;
  }
  const int count = static_cast<int>(Entries.size());
  for (const auto& n : side.numbers) Require(n.entry >= 1 && n.entry <= count && n.line <= lines);
  for (const auto& f : side.flags) Require(f.entry >= 1 && f.entry <= count && f.bits.low + f.bits.count <= 8);
  for (const auto& r : side.records) Require(r.first >= 1 && r.first <= r.last && r.last <= count && r.count >= 1);
  for (const auto& c : side.checksums) {
    Require(c.algorithm != nullptr && c.from <= c.to);
    Require(c.at > c.to || c.at + c.algorithm->bytes - 1 < c.from);
  }
  for (const std::int64_t fileSize : {std::int64_t{0}, std::int64_t{64}, std::int64_t{1} << 41}) {
    try {
      editor::CheckFitsFile(side, Entries, fileSize);
    } catch (const editor::SideFileError& error) {
      Require(error.line() >= 1 && error.line() <= lines);
    }
  }
  return 0;
}
