// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/find_extended.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>

#include "editor/model/scan.h"
#include "tools/zarn/command.h"

namespace zarn {
namespace {

using editor::ByteOrder;
using editor::Encoding;
using editor::NumberFormat;

// The encodings tried beside the little-endian ones of the finder itself;
// unsigned first, so that a place a non-negative number takes either way is
// offered as unsigned.
constexpr NumberFormat Formats[] = {
    {2, false, ByteOrder::Big, Encoding::Binary}, {2, true, ByteOrder::Big, Encoding::Binary},
    {4, false, ByteOrder::Big, Encoding::Binary}, {4, true, ByteOrder::Big, Encoding::Binary},
    {1, false, ByteOrder::Little, Encoding::Bcd}, {2, false, ByteOrder::Big, Encoding::Bcd},
    {2, false, ByteOrder::Little, Encoding::Bcd}, {4, false, ByteOrder::Big, Encoding::Bcd},
    {4, false, ByteOrder::Little, Encoding::Bcd},
};

// The places (from 1) where `bytes` start in `file`, every one of them: no
// more can start there than the file has bytes.
std::set<std::int64_t> PlacesOf(std::string_view file, const std::string& bytes) {
  std::set<std::int64_t> places;
  for (const std::uint64_t at : editor::scan::FindAll(file, bytes, file.size())) {
    places.insert(static_cast<std::int64_t>(at) + 1);
  }
  return places;
}

// A checksum over the bytes after it is looked for in the first bytes only.
constexpr std::size_t HeaderBytes = 16;

}  // namespace

std::vector<EncodedCandidate> FindEncoded(const std::vector<NumberSighting>& sightings,
                                          const std::map<std::string, std::string_view>& files) {
  std::vector<EncodedCandidate> found;
  if (sightings.empty()) return found;
  std::set<std::pair<std::int64_t, std::string>> seen;  // a place and its bytes, once
  for (const NumberFormat& format : Formats) {
    std::set<std::int64_t> places;
    bool first = true, fits = true;
    std::string firstBytes;
    const editor::NumberRange range = editor::RangeOf(format);
    for (const NumberSighting& s : sightings) {
      if (s.number < range.low || s.number > range.high) {
        fits = false;
        break;
      }
      const std::string bytes = editor::EncodeNumber(format, s.number);
      if (first) firstBytes = bytes;
      std::set<std::int64_t> here = PlacesOf(files.at(s.file), bytes);
      if (first) {
        places = std::move(here);
      } else {
        std::erase_if(places, [&](std::int64_t p) { return !here.contains(p); });
      }
      first = false;
    }
    if (!fits) continue;
    for (const std::int64_t p : places) {
      // An unsigned number that is also a signed one's bytes is said once.
      if (seen.emplace(p, firstBytes + static_cast<char>(format.encoding == Encoding::Bcd)).second) {
        found.push_back({p, format});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const EncodedCandidate& x, const EncodedCandidate& y) {
    return x.pos != y.pos ? x.pos < y.pos : x.format.width < y.format.width;
  });
  return found;
}

std::vector<std::string> EncodedLines(const std::string& name, const EncodedCandidate& c) {
  const editor::NumberRange range = editor::RangeOf(c.format);
  const std::int64_t max = std::min<std::int64_t>(range.high, std::numeric_limits<std::int32_t>::max());
  std::string side = "# side: number N";
  if (c.format.isSigned) side += " signed";
  if (c.format.encoding == Encoding::Bcd) side += " bcd";
  if (c.format.order == ByteOrder::Big && c.format.width > 1) side += " big";
  side += " width=" + std::to_string(c.format.width) + "   (N: the entry's number)";
  return {"entry: " + name + " | " + std::to_string(c.pos) + " | " + std::to_string(max) + " | 0", side};
}

std::vector<ChecksumGuess> GuessChecksums(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    throw std::runtime_error("the two saves differ in length; a checksum search needs two of one length");
  }
  if (a.size() > ChecksumSearchLimit) {
    throw std::runtime_error("the saves are longer than the " + std::to_string(ChecksumSearchLimit) +
                             " bytes a checksum search takes");
  }
  const std::size_t n = a.size();
  std::size_t first = 0, last = n;
  while (first < n && a[first] == b[first]) ++first;
  if (first == n) return {};  // nothing differs: nothing tells a checksum
  while (last-- > 0 && a[last] == b[last]) {
  }
  std::vector<ChecksumGuess> guesses;
  const auto keep = [&](const editor::ChecksumAlgorithm& algorithm, std::size_t from, std::size_t to, std::size_t at,
                        std::uint32_t ca, std::uint32_t cb) {
    const auto w = static_cast<std::size_t>(algorithm.bytes);
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      if (order == ByteOrder::Big && w == 1) continue;
      const NumberFormat stored{algorithm.bytes, false, order, Encoding::Binary};
      if (editor::EncodeNumber(stored, ca) == a.substr(at, w) && editor::EncodeNumber(stored, cb) == b.substr(at, w)) {
        guesses.push_back({&algorithm, static_cast<std::int64_t>(from) + 1, static_cast<std::int64_t>(to),
                           static_cast<std::int64_t>(at) + 1, order});
      }
    }
  };
  for (const editor::ChecksumAlgorithm& algorithm : editor::ChecksumAlgorithms()) {
    const auto w = static_cast<std::size_t>(algorithm.bytes);
    const std::vector<std::uint32_t> pa = editor::PrefixChecksums(algorithm, a);
    const std::vector<std::uint32_t> pb = editor::PrefixChecksums(algorithm, b);
    for (std::size_t at = 0; at + w <= n; ++at) {
      if (a.compare(at, w, b, at, w) == 0) continue;  // a checksum changes with its data
      // Over every byte before it, or over every byte after a header.
      if (first < at) keep(algorithm, 0, at, at, pa[at], pb[at]);
      if (at < HeaderBytes && at + w < n && last >= at + w) {
        const std::string_view ra = std::string_view(a).substr(at + w), rb = std::string_view(b).substr(at + w);
        keep(algorithm, at + w, n, at, editor::ComputeChecksum(algorithm, ra), editor::ComputeChecksum(algorithm, rb));
      }
    }
  }
  return guesses;
}

std::string ChecksumLine(const ChecksumGuess& g) {
  return "side: checksum " + std::string(g.algorithm->name) + " from=" + std::to_string(g.from) +
         " to=" + std::to_string(g.to) + " at=" + std::to_string(g.at) +
         (g.order == ByteOrder::Big ? " order=big" : "");
}

std::int64_t PrintEncodedCandidates(const std::vector<Step>& steps,
                                    const std::map<std::string, std::string_view>& files, const std::string& name,
                                    std::size_t limit) {
  std::vector<NumberSighting> sightings;
  for (const Step& step : steps) {
    if (step.condition.test != editor::scan::Test::Equal || !step.before.empty()) return 0;
    sightings.push_back({step.file, step.condition.low});
  }
  const std::vector<EncodedCandidate> found = FindEncoded(sightings, files);
  if (found.empty()) return 0;
  std::printf("# %zu more candidate%s stored highest byte first or in BCD, which a side file describes:\n",
              found.size(), found.size() == 1 ? "" : "s");
  for (std::size_t k = 0; k < found.size() && k < limit; ++k) {
    for (const std::string& line : EncodedLines(name, found[k])) std::printf("%s\n", line.c_str());
  }
  if (found.size() > limit) std::printf("# ... and %zu more of them\n", found.size() - limit);
  return static_cast<std::int64_t>(found.size());
}

int ChecksumSearch(int argc, char** argv) {
  int at = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--checksum") at = i;
  }
  if (at < 0) return -1;
  if (argc != 4 || at != 1) throw UsageError("--checksum takes two saves of one game and nothing else");
  const std::vector<ChecksumGuess> guesses = GuessChecksums(ReadInput(argv[2]), ReadInput(argv[3]));
  std::printf("# %zu checksum%s that both saves carry right\n", guesses.size(), guesses.size() == 1 ? "" : "s");
  for (const ChecksumGuess& g : guesses) std::printf("%s\n", ChecksumLine(g).c_str());
  return guesses.empty() ? StatusFindings : StatusDone;
}

}  // namespace zarn
