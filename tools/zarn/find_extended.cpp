// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/find_extended.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <span>
#include <stdexcept>
#include <tuple>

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

// Whether `format` keeps every sighting's number.
bool KeepsAll(const NumberFormat& format, const std::vector<NumberSighting>& sightings) {
  const editor::NumberRange range = editor::RangeOf(format);
  return std::all_of(sightings.begin(), sightings.end(),
                     [&](const NumberSighting& s) { return range.low <= s.number && s.number <= range.high; });
}

// Whether a guess is a CRC, which two saves seldom match by chance. A sum
// grows with its block, so that some block of nearly any length gives the
// stored value; a checksum of one byte takes one value of 256.
bool Likely(const ChecksumGuess& g) { return g.algorithm->method == editor::ChecksumMethod::Crc; }

// The most guesses of sums and exclusive-ors printed.
constexpr std::size_t WeakLines = 20;

// The value stored at `at` in `width` bytes.
std::uint32_t StoredAt(const std::string& save, std::size_t at, int width, ByteOrder order) {
  std::uint32_t value = 0;
  for (int k = 0; k < width; ++k) {
    const auto byte =
        static_cast<unsigned char>(save[at + static_cast<std::size_t>(order == ByteOrder::Big ? k : width - 1 - k)]);
    value = (value << 8) | byte;
  }
  return value;
}

// The search of one algorithm over the blocks of two saves of one length:
// each pass takes a start and works out the checksums of every block from
// it, and keeps a block whose checksum both saves store just after it or
// just before it, at a place where the saves differ (a checksum changes
// with its data).
class BlockSearch {
 public:
  BlockSearch(const editor::ChecksumAlgorithm& algorithm, const std::string& a, const std::string& b,
              std::vector<ChecksumGuess>& guesses)
      : algorithm_(algorithm), width_(static_cast<std::size_t>(algorithm.bytes)), a_(a), b_(b), guesses_(guesses) {
    for (std::size_t at = 0; at + width_ <= a.size(); ++at) {
      differs_[at] = a.compare(at, width_, b, at, width_) != 0;
      for (const ByteOrder order : Orders()) {
        const auto k = static_cast<std::size_t>(order);
        storedA_[k].push_back(StoredAt(a, at, algorithm.bytes, order));
        storedB_[k].push_back(StoredAt(b, at, algorithm.bytes, order));
      }
    }
  }

  // Searches the starts in their order until the budget is spent; returns
  // how many were searched.
  std::size_t Run(std::size_t budget) {
    const std::size_t n = a_.size();
    std::vector<bool> done(n, false);
    std::size_t searched = 0, spent = 0;
    const auto from = [&](std::size_t start, bool bounded) {
      if (start >= n || done[start]) return true;
      if (bounded && spent + (n - start) > budget) return false;
      if (bounded) spent += n - start;
      done[start] = true;
      ++searched;
      BlocksFrom(start);
      return true;
    };
    from(0, false);
    bool within = true;
    for (std::size_t at = 0; at < n && within; ++at) {
      if (differs_[at]) within = from(at + width_, true);
    }
    for (std::size_t start = 1; start < n && within; ++start) within = from(start, true);
    return searched;
  }

 private:
  void BlocksFrom(std::size_t start) {
    editor::PrefixChecksums(algorithm_, std::string_view(a_).substr(start), ca_);
    editor::PrefixChecksums(algorithm_, std::string_view(b_).substr(start), cb_);
    const std::size_t n = a_.size();
    // Stored just before the block: one place for the whole pass.
    if (start >= width_ && differs_[start - width_]) {
      const std::size_t at = start - width_;
      for (const ByteOrder order : Orders()) {
        const std::uint32_t sa = storedA_[static_cast<std::size_t>(order)][at];
        const std::uint32_t sb = storedB_[static_cast<std::size_t>(order)][at];
        for (std::size_t length = 1; start + length <= n; ++length) {
          if (ca_[length] == sa && cb_[length] == sb) Keep(start, start + length, at, order);
        }
      }
    }
    // Stored just after the block.
    for (std::size_t end = start + 1; end + width_ <= n; ++end) {
      if (!differs_[end]) continue;
      for (const ByteOrder order : Orders()) {
        const auto k = static_cast<std::size_t>(order);
        if (ca_[end - start] == storedA_[k][end] && cb_[end - start] == storedB_[k][end]) {
          Keep(start, end, end, order);
        }
      }
    }
  }

  // The byte orders a checksum of this width may be stored in.
  std::span<const ByteOrder> Orders() const {
    static constexpr ByteOrder Both[] = {ByteOrder::Little, ByteOrder::Big};
    return std::span(Both).first(width_ == 1 ? 1 : 2);
  }

  // Keeps the block [from, to) with its checksum at `at`.
  void Keep(std::size_t from, std::size_t to, std::size_t at, ByteOrder order) {
    guesses_.push_back({&algorithm_, static_cast<std::int64_t>(from) + 1, static_cast<std::int64_t>(to),
                        static_cast<std::int64_t>(at) + 1, order});
  }

  const editor::ChecksumAlgorithm& algorithm_;
  std::size_t width_;
  const std::string& a_;
  const std::string& b_;
  std::vector<ChecksumGuess>& guesses_;
  std::vector<bool> differs_ = std::vector<bool>(a_.size(), false);
  std::vector<std::uint32_t> ca_, cb_;  // the checksums of the blocks of one pass
  // The values stored at each place, by byte order (little, big).
  std::vector<std::uint32_t> storedA_[2], storedB_[2];
};

}  // namespace

std::vector<NumberSighting> NumberSightings(const std::vector<Step>& steps) {
  std::vector<NumberSighting> sightings;
  for (const Step& step : steps) {
    if (step.condition.test != editor::scan::Test::Equal || !step.before.empty()) return {};
    sightings.push_back({step.file, step.condition.low});
  }
  return sightings;
}

std::vector<editor::scan::Sought> EncodedSought(const std::vector<NumberSighting>& sightings) {
  std::vector<editor::scan::Sought> sought;
  for (const NumberFormat& format : Formats) {
    if (sightings.empty() || !KeepsAll(format, sightings)) continue;
    std::string bytes = editor::EncodeNumber(format, sightings.front().number);
    if (std::none_of(sought.begin(), sought.end(), [&](const editor::scan::Sought& s) { return s.bytes == bytes; })) {
      sought.push_back({std::move(bytes), SIZE_MAX, {}});
    }
  }
  return sought;
}

std::vector<EncodedCandidate> FindEncoded(const std::vector<NumberSighting>& sightings,
                                          const std::map<std::string, std::string_view>& files,
                                          const std::vector<editor::scan::Sought>* searched) {
  std::vector<EncodedCandidate> found;
  if (sightings.empty()) return found;
  std::vector<editor::scan::Sought> own;
  if (searched == nullptr) {
    own = EncodedSought(sightings);
    editor::scan::FindEach(files.at(sightings.front().file), own);
    searched = &own;
  }
  std::set<std::pair<std::int64_t, std::string>> seen;  // a place and its bytes, once
  for (const NumberFormat& format : Formats) {
    if (!KeepsAll(format, sightings)) continue;
    const std::string firstBytes = editor::EncodeNumber(format, sightings.front().number);
    const auto first = std::find_if(searched->begin(), searched->end(),
                                    [&](const editor::scan::Sought& s) { return s.bytes == firstBytes; });
    if (first == searched->end()) continue;
    // A place of the first file holds every later file's number too.
    auto holdsAll = [&](std::uint64_t at) {
      return std::all_of(sightings.begin() + 1, sightings.end(), [&](const NumberSighting& s) {
        const std::string_view file = files.at(s.file);
        const std::string bytes = editor::EncodeNumber(format, s.number);
        return at + bytes.size() <= file.size() && file.substr(at, bytes.size()) == bytes;
      });
    };
    for (const std::uint64_t at : first->starts) {
      const auto p = static_cast<std::int64_t>(at) + 1;
      // An unsigned number that is also a signed one's bytes is said once.
      if (holdsAll(at) && seen.emplace(p, firstBytes + static_cast<char>(format.encoding == Encoding::Bcd)).second) {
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

ChecksumsFound GuessChecksums(const std::string& a, const std::string& b, std::size_t budget) {
  if (a.size() != b.size()) {
    throw std::runtime_error("the two saves differ in length; a checksum search needs two of one length");
  }
  if (a.size() > ChecksumSearchLimit) {
    throw std::runtime_error("the saves are longer than the " + std::to_string(ChecksumSearchLimit) +
                             " bytes a checksum search takes");
  }
  ChecksumsFound found;
  found.places = a.size();
  found.starts = a.size();
  if (a == b) return found;  // nothing differs: nothing tells a checksum
  for (const editor::ChecksumAlgorithm& algorithm : editor::ChecksumAlgorithms()) {
    BlockSearch search(algorithm, a, b, found.guesses);
    found.starts = std::min(found.starts, search.Run(budget));
  }
  // CRCs first, in the catalogue's order, then the sums and exclusive-ors,
  // whose guesses are likelier to be chance.
  std::sort(found.guesses.begin(), found.guesses.end(), [](const ChecksumGuess& x, const ChecksumGuess& y) {
    if (Likely(x) != Likely(y)) return Likely(x);
    return std::tuple(x.algorithm, x.at, x.from, x.to, x.order) < std::tuple(y.algorithm, y.at, y.from, y.to, y.order);
  });
  return found;
}

std::string ChecksumLine(const ChecksumGuess& g) {
  return "side: checksum " + std::string(g.algorithm->name) + " from=" + std::to_string(g.from) +
         " to=" + std::to_string(g.to) + " at=" + std::to_string(g.at) +
         (g.order == ByteOrder::Big ? " order=big" : "");
}

std::int64_t PrintEncodedCandidates(const std::vector<NumberSighting>& sightings,
                                    const std::map<std::string, std::string_view>& files,
                                    const std::vector<editor::scan::Sought>& searched, const std::string& name,
                                    std::size_t limit) {
  const std::vector<EncodedCandidate> found = FindEncoded(sightings, files, &searched);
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
  const ChecksumsFound found = GuessChecksums(ReadInput(argv[2]), ReadInput(argv[3]));
  const std::vector<ChecksumGuess>& guesses = found.guesses;
  std::printf("# %zu checksum%s that both saves carry right\n", guesses.size(), guesses.size() == 1 ? "" : "s");
  if (found.starts < found.places) {
    std::printf(
        "# blocks were tried from %zu of the %zu bytes a block can start at (at most %zu bytes run through\n"
        "# an algorithm), from the first byte and just after places where the saves differ first\n",
        found.starts, found.places, InnerBlockBudget);
  }
  std::size_t weak = 0;
  for (const ChecksumGuess& g : guesses) {
    if (!Likely(g) && weak++ == 0) {
      std::printf(
          "# sums and exclusive-ors: two saves match these by chance more often; try each on a third\n"
          "# save with zarn check\n");
    }
    if (Likely(g) || weak <= WeakLines) std::printf("%s\n", ChecksumLine(g).c_str());
  }
  if (weak > WeakLines) std::printf("# ... and %zu more sums and exclusive-ors\n", weak - WeakLines);
  return guesses.empty() ? StatusFindings : StatusDone;
}

}  // namespace zarn
