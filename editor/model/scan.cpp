// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>

namespace editor::scan {
namespace {

using Bytes = const unsigned char*;

Bytes At(std::string_view s) { return reinterpret_cast<Bytes>(s.data()); }

// The widths of the table, each once, narrowest first.
const std::vector<int>& Widths() {
  static const std::vector<int> widths = [] {
    std::vector<int> w;
    for (const Encoding& e : Encodings) w.push_back(e.width);
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
  }();
  return widths;
}

// The encodings that fit in `room` bytes.
EncodingSet Fitting(std::uint64_t room) {
  EncodingSet set = 0;
  for (int e = 0; e < EncodingCount; ++e) {
    if (static_cast<std::uint64_t>(Encodings[e].width) <= room) set |= static_cast<EncodingSet>(1u << e);
  }
  return set;
}

// A place keeps at most this many places in a list; more are kept as one
// set a position.
std::size_t SparseCap(std::uint64_t size) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(1u << 20, size / 8 + 64));
}

// Whether the value at `now` (and at `old` before) meets the test, for each
// encoding of `in`.
EncodingSet Keep(Bytes old, Bytes now, const Condition& c, EncodingSet in) {
  EncodingSet out = 0;
  for (int e = 0; e < EncodingCount; ++e) {
    if ((in >> e & 1) == 0) continue;
    const std::int64_t b = Decode(e, now);
    bool ok = true;
    switch (c.test) {
      case Test::Equal:
        ok = b == c.low;
        break;
      case Test::Within:
        ok = c.low <= b && b <= c.high;
        break;
      case Test::Increased:
        ok = b > Decode(e, old);
        break;
      case Test::Decreased:
        ok = b < Decode(e, old);
        break;
      case Test::Unchanged:
        ok = b == Decode(e, old);
        break;
      case Test::Changed:
        ok = b != Decode(e, old);
        break;
      case Test::By:
        ok = b - Decode(e, old) == c.low;
        break;
      case Test::Every:
      case Test::Text:
        break;
    }
    out |= static_cast<EncodingSet>(ok) << e;
  }
  return out;
}

// Whether a text place at `pos` meets the test: the text itself, or its
// bytes compared with the ones before.
bool KeepText(Bytes old, Bytes now, const Condition& c, std::size_t length) {
  switch (c.test) {
    case Test::Text:
      return std::memcmp(now, c.text.data(), c.text.size()) == 0;
    case Test::Unchanged:
      return std::memcmp(now, old, length) == 0;
    case Test::Changed:
      return std::memcmp(now, old, length) != 0;
    default:
      return true;
  }
}

// Collects the places a pass keeps: in a list while they are few, then as
// one set a position.
class Collector {
 public:
  explicit Collector(std::uint64_t size) : size_(size), cap_(SparseCap(size)) {}

  void Add(std::uint64_t pos, EncodingSet set) {
    if (set == 0) return;
    if (dense_) {
      sets_[pos] = set;
      return;
    }
    places_.push_back({pos, set});
    if (places_.size() > cap_) {
      dense_ = true;
      sets_.assign(size_, 0);
      for (const Place& p : places_) sets_[p.pos] = p.set;
      places_ = {};
    }
  }

  // The sets of `n` positions from `pos`, most of them 0 perhaps.
  void AddChunk(std::uint64_t pos, const EncodingSet* sets, std::size_t n) {
    std::size_t i = 0;
    while (i < n && !dense_) {
      std::uint64_t eight = 0;
      if (i + 8 <= n && (std::memcpy(&eight, sets + i, 8), eight == 0)) {
        i += 8;
        continue;
      }
      Add(pos + i, sets[i]);
      ++i;
    }
    if (i < n) std::memcpy(sets_.data() + pos + i, sets + i, n - i);
  }

  Candidates Finish(std::string_view now, bool text, std::uint32_t textLength) && {
    Candidates c;
    c.text = text;
    c.textLength = textLength;
    c.size = size_;
    c.last = now.substr(0, size_);
    if (dense_) {
      c.form = Candidates::Form::Dense;
      c.sets = std::move(sets_);
      return c;
    }
    c.form = Candidates::Form::Sparse;
    c.places = std::move(places_);
    const std::size_t k = c.OldWidth();
    c.oldBytes.assign(c.places.size() * k, '\0');
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      const std::uint64_t pos = c.places[i].pos;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(k, size_ - pos));
      std::memcpy(c.oldBytes.data() + i * k, now.data() + pos, n);
    }
    return c;
  }

 private:
  std::uint64_t size_;
  std::size_t cap_;
  bool dense_ = false;
  std::vector<Place> places_;
  std::vector<EncodingSet> sets_;
};

// The bytes at `pos` of a file of `size` bytes, padded with zeros to `k`
// bytes when the file ends sooner, so that a test may read them all.
struct Window {
  std::array<unsigned char, 64> pad{};
  Bytes at = nullptr;
  Window(Bytes file, std::uint64_t size, std::uint64_t pos, std::size_t k) {
    if (pos + k <= size || k > pad.size()) {
      at = file + pos;
      return;
    }
    std::memcpy(pad.data(), file + pos, static_cast<std::size_t>(size - pos));
    at = pad.data();
  }
};

// The first six rows of the table are the little-endian numbers of 1, 2
// and 4 bytes, unsigned and signed; the comparing tests have a fast pass
// for them below. Rows added after them take the general way.
static_assert(Encodings[0].width == 1 && !Encodings[0].isSigned && Encodings[1].width == 1 && Encodings[1].isSigned &&
              Encodings[2].width == 2 && !Encodings[2].isSigned && Encodings[3].width == 2 && Encodings[3].isSigned &&
              Encodings[4].width == 4 && !Encodings[4].isSigned && Encodings[5].width == 4 && Encodings[5].isSigned);
constexpr EncodingSet FastEncodings = 0x3F;
constexpr std::size_t ChunkSize = 16384;

bool HasFastPass(Test test) {
  return test == Test::Increased || test == Test::Decreased || test == Test::Unchanged || test == Test::Changed;
}

// The comparing tests at `n` positions from `x` (before) and `y` (now),
// which must have n + 3 bytes: a number of several bytes compares as its
// most significant byte, then the next one where those are equal, so every
// width follows from comparisons of single bytes, made 16 at a time.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
using SignedLanes = std::int8_t __attribute__((vector_size(16)));

Lanes Load(Bytes at) {
  Lanes v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <class V>
V Sets(Test test, V x0, V x1, V x2, V x3, V y0, V y1, V y2, V y3, V one) {
  if (test == Test::Decreased) {
    std::swap(x0, y0), std::swap(x1, y1), std::swap(x2, y2), std::swap(x3, y3);
  }
  const V eq0 = x0 == y0, eq1 = x1 == y1, eq2 = x2 == y2, eq3 = x3 == y3;
  if (test == Test::Unchanged || test == Test::Changed) {
    const V eq16 = eq0 & eq1;
    const V same = (eq0 & one * 3) | (eq16 & one * 12) | (eq16 & eq2 & eq3 & one * 48);
    return test == Test::Changed ? same ^ (one * FastEncodings) : same;
  }
  const V gt0 = y0 > x0, gt1 = y1 > x1, gt2 = y2 > x2, gt3 = y3 > x3;
  const V sgt0 = V(SignedLanes(y0) > SignedLanes(x0)), sgt1 = V(SignedLanes(y1) > SignedLanes(x1)),
          sgt3 = V(SignedLanes(y3) > SignedLanes(x3));
  const V gt16 = gt1 | (eq1 & gt0), sgt16 = sgt1 | (eq1 & gt0);
  const V high16 = gt3 | (eq3 & gt2), shigh16 = sgt3 | (eq3 & gt2), highEqual = eq2 & eq3;
  const V gt32 = high16 | (highEqual & gt16), sgt32 = shigh16 | (highEqual & gt16);
  return (gt0 & one) | (sgt0 & one * 2) | (gt16 & one * 4) | (sgt16 & one * 8) | (gt32 & one * 16) | (sgt32 & one * 32);
}

// Each result is kept only for the encodings of `in` at its position and
// of `keep`.
void FastPass(Test test, Bytes x, Bytes y, const EncodingSet* in, EncodingSet keep, std::size_t n, EncodingSet* out) {
  std::size_t i = 0;
  const Lanes one = Lanes{} + 1, kept = Lanes{} + keep;
  for (; i + 16 <= n; i += 16) {
    const Lanes sets = Sets<Lanes>(test, Load(x + i), Load(x + i + 1), Load(x + i + 2), Load(x + i + 3), Load(y + i),
                                   Load(y + i + 1), Load(y + i + 2), Load(y + i + 3), one) &
                       Load(in + i) & kept;
    std::memcpy(out + i, &sets, sizeof sets);
  }
  // The last positions one at a time, in the same arithmetic on single bytes
  // (all ones for true, as the lanes have it).
  for (; i < n; ++i) {
    auto b = [](bool v) { return static_cast<std::uint8_t>(v ? 0xFF : 0); };
    const Bytes p = x + i, q = y + i;
    const std::uint8_t eq0 = b(p[0] == q[0]), eq1 = b(p[1] == q[1]), eq2 = b(p[2] == q[2]), eq3 = b(p[3] == q[3]);
    const bool down = test == Test::Decreased;
    auto gt = [&](int k) { return b(down ? p[k] > q[k] : q[k] > p[k]); };
    auto sgt = [&](int k) {
      const auto l = static_cast<std::int8_t>(p[k]), r = static_cast<std::int8_t>(q[k]);
      return b(down ? l > r : r > l);
    };
    std::uint8_t set = 0;
    if (test == Test::Unchanged || test == Test::Changed) {
      set = static_cast<std::uint8_t>((eq0 & 3) | (eq0 & eq1 & 12) | (eq0 & eq1 & eq2 & eq3 & 48));
      if (test == Test::Changed) set ^= FastEncodings;
    } else {
      const std::uint8_t gt16 = gt(1) | (eq1 & gt(0)), sgt16 = sgt(1) | (eq1 & gt(0));
      const std::uint8_t high16 = gt(3) | (eq3 & gt(2)), shigh16 = sgt(3) | (eq3 & gt(2)), highEqual = eq2 & eq3;
      const std::uint8_t gt32 = high16 | (highEqual & gt16), sgt32 = shigh16 | (highEqual & gt16);
      set =
          static_cast<std::uint8_t>((gt(0) & 1) | (sgt(0) & 2) | (gt16 & 4) | (sgt16 & 8) | (gt32 & 16) | (sgt32 & 32));
    }
    out[i] = set & in[i] & keep;
  }
}

// One pass over every position of `before` (Every or Dense) and `now`, a
// chunk of positions at a time.
Candidates DensePass(const Candidates& before, std::string_view now, const Condition& c, std::string_view old) {
  const std::uint64_t n = std::min<std::uint64_t>(before.size, now.size());
  Collector keep(n);
  Bytes x = At(old), y = At(now);
  const bool text = before.text;
  const std::size_t length = text ? std::max<std::size_t>(before.textLength, c.text.size()) : 0;
  const std::uint64_t body = n >= WidestEncoding ? n - WidestEncoding + 1 : 0;
  const bool fast = !text && HasFastPass(c.test);
  std::array<EncodingSet, ChunkSize> in, out;
  for (std::uint64_t p0 = 0; p0 < n; p0 += ChunkSize) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, n - p0));
    if (before.form == Candidates::Form::Every) {
      in.fill(before.encodings);
    } else {
      std::memcpy(in.data(), before.sets.data() + p0, count);
    }
    // The fast pass covers the positions whose widest number ends in time.
    const std::size_t quick =
        fast ? static_cast<std::size_t>(std::min<std::uint64_t>(count, body > p0 ? body - p0 : 0)) : 0;
    std::size_t i = 0;
    if (quick > 0) {
      FastPass(c.test, x + p0, y + p0, in.data(), c.encodings, quick, out.data());
      i = quick;
      if constexpr (EveryEncoding != FastEncodings) {
        for (std::size_t k = 0; k < quick; ++k) {
          const EncodingSet rest = in[k] & c.encodings & ~FastEncodings;
          if (rest != 0) out[k] |= Keep(x + p0 + k, y + p0 + k, c, rest);
        }
      }
    }
    for (; i < count; ++i) {
      const std::uint64_t p = p0 + i;
      const EncodingSet set = in[i] & (text ? 1 : c.encodings);
      if (set == 0) {
        out[i] = 0;
      } else if (text) {
        out[i] = p + length <= n && KeepText(x + p, y + p, c, before.textLength) ? 1 : 0;
      } else if (p < body) {
        out[i] = Keep(x + p, y + p, c, set);
      } else {
        const Window a(x, n, p, WidestEncoding), b(y, n, p, WidestEncoding);
        out[i] = Keep(a.at, b.at, c, set & Fitting(n - p));
      }
    }
    keep.AddChunk(p0, out.data(), count);
  }
  return std::move(keep).Finish(now, text, static_cast<std::uint32_t>(length));
}

// One step for each place of a list.
Candidates SparsePass(const Candidates& before, std::string_view now, const Condition& c, std::string_view old) {
  const std::uint64_t n = std::min<std::uint64_t>(before.size, now.size());
  Collector keep(n);
  const std::size_t k = before.OldWidth();
  const std::size_t length = before.text ? std::max<std::size_t>(before.textLength, c.text.size()) : 0;
  for (std::size_t i = 0; i < before.places.size(); ++i) {
    const Place& place = before.places[i];
    if (place.pos >= n) break;
    Bytes was = old.empty() ? At(before.oldBytes) + i * k : At(old) + place.pos;
    const Window b(At(now), n, place.pos, std::max<std::size_t>(k, c.text.size()));
    if (before.text) {
      if (place.pos + length <= n && KeepText(was, b.at, c, before.textLength)) keep.Add(place.pos, 1);
      continue;
    }
    const Window a(was, old.empty() ? k : n - place.pos, 0, k);
    keep.Add(place.pos, Keep(a.at, b.at, c, place.set & c.encodings & Fitting(n - place.pos)));
  }
  const std::uint32_t textLength =
      before.text ? static_cast<std::uint32_t>(std::max<std::size_t>(before.textLength, c.text.size())) : 0;
  return std::move(keep).Finish(now, before.text, textLength);
}

// The bytes of `value` in the narrowest encoding of `encodings` that keeps
// it; empty when none does. Every wider encoding that keeps the value
// begins with the same bytes, so its places are among the ones found.
std::string Needle(std::int64_t value, EncodingSet encodings) {
  for (int width : Widths()) {
    for (int e = 0; e < EncodingCount; ++e) {
      if (Encodings[e].width != width || (encodings >> e & 1) == 0 || !Encodable(e, value)) continue;
      std::string bytes(static_cast<std::size_t>(width), '\0');
      for (int i = 0; i < width; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
      return bytes;
    }
  }
  return {};
}

Candidates EveryPlace(std::string_view now, bool text, std::uint32_t textLength, EncodingSet encodings) {
  Candidates c;
  c.form = Candidates::Form::Every;
  c.text = text;
  c.textLength = textLength;
  c.size = now.size();
  c.last = now;
  c.encodings = encodings;
  return c;
}

// The search of several byte strings in one pass. A start is a candidate
// for a string when its first and last bytes are there; a block of starts
// (32 with AVX2, where the processor has it, 16 elsewhere: SSE2 or the
// target's own vectors, through GCC vector extensions) is compared with
// those two bytes of every string at once, and only the rare candidates in
// full.
constexpr std::size_t PassNeedles = 16;
template <std::size_t Width>
struct Vectors;
template <>
struct Vectors<16> {
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  using Words = std::uint64_t __attribute__((vector_size(16)));
};
template <>
struct Vectors<32> {
  using Bytes = std::uint8_t __attribute__((vector_size(32)));
  using Words = std::uint64_t __attribute__((vector_size(32)));
};
template <std::size_t Width>
using Block = typename Vectors<Width>::Bytes;
template <std::size_t Width>
using BlockWords = typename Vectors<Width>::Words;

// Compares candidate starts in full and keeps the ones found.
class Matcher {
 public:
  Matcher(std::string_view hay, std::span<Sought* const> sought) : h_(At(hay)), size_(hay.size()), sought_(sought) {
    for (const Sought* s : sought) open_ += s->starts.size() <= s->cap ? 1 : 0;
  }

  // Whether some string may still be found; false when every one has as
  // many starts as it keeps.
  bool Open() const { return open_ > 0; }

  // Looks at a start; false when that leaves nothing open.
  bool Check(std::size_t at) {
    for (Sought* s : sought_) {
      const std::size_t m = s->bytes.size();
      if (s->starts.size() > s->cap || at + m > size_ || std::memcmp(h_ + at, s->bytes.data(), m) != 0) continue;
      s->starts.push_back(at);
      if (s->starts.size() > s->cap) --open_;
    }
    return open_ > 0;
  }

 private:
  Bytes h_;
  std::size_t size_;
  std::span<Sought* const> sought_;
  std::size_t open_ = 0;
};

// The strings' first and last bytes in every lane, and where the last one
// is; `Fixed` strings, or any number up to PassNeedles for 0.
template <std::size_t Width, std::size_t Fixed>
struct Probes {
  static constexpr std::size_t Room = Fixed != 0 ? Fixed : PassNeedles;
  std::size_t n = 0;
  std::array<Block<Width>, Room> first{}, last{};
  std::array<std::size_t, Room> offset{};
};

// The lanes of the starts of a block from `at` where some string's first
// and last bytes are in place.
template <std::size_t Width, std::size_t Fixed>
[[gnu::always_inline]] inline void BlockHits(Bytes at, const Probes<Width, Fixed>& probes, Block<Width>& hit) {
  const std::size_t n = Fixed != 0 ? Fixed : probes.n;
  Block<Width> a, z;
  std::memcpy(&a, at, sizeof a);
  hit = Block<Width>{};
#pragma GCC unroll 2
  for (std::size_t k = 0; k < n; ++k) {
    std::memcpy(&z, at + probes.offset[k], sizeof z);
    hit |= (a == probes.first[k]) & (z == probes.last[k]);
  }
}

// Looks at `Group` blocks of starts from `p` while they lie before
// `limit`, the first start that a string may not have in full; returns the
// first start not looked at, or SIZE_MAX once nothing is open. The lanes of
// a whole group are tested for a candidate at once; a group that has one,
// which is rare, is compared again block by block.
template <std::size_t Group, std::size_t Width, std::size_t Fixed>
[[gnu::always_inline]] inline std::size_t Groups(Bytes h, std::size_t p, std::size_t limit,
                                                 const Probes<Width, Fixed>& probes, Matcher& matcher) {
  constexpr std::size_t Words = Width / 8;
  for (; p + Group * Width <= limit; p += Group * Width) {
    Block<Width> hit, any{};
#pragma GCC unroll 8
    for (std::size_t g = 0; g < Group; ++g) {
      BlockHits(h + p + g * Width, probes, hit);
      any |= hit;
    }
    const auto anyWords = (BlockWords<Width>)any;
    std::uint64_t anyLane = 0;
    for (std::size_t w = 0; w < Words; ++w) anyLane |= anyWords[w];
    if (anyLane == 0) continue;
    for (std::size_t g = 0; g < Group; ++g) {
      BlockHits(h + p + g * Width, probes, hit);
      const auto words = (BlockWords<Width>)hit;
      for (std::size_t w = 0; w < Words; ++w) {
        for (std::uint64_t bits = words[w]; bits != 0;) {
          const int lowest = std::countr_zero(bits) & ~7;
          if (!matcher.Check(p + g * Width + 8 * w + static_cast<std::size_t>(lowest / 8))) return SIZE_MAX;
          bits &= ~(std::uint64_t{0xFF} << lowest);
        }
      }
    }
  }
  return p;
}

template <std::size_t Width, std::size_t Fixed>
[[gnu::always_inline]] inline std::size_t Blocks(Bytes h, std::size_t limit, std::span<Sought* const> sought,
                                                 Matcher& matcher) {
  Probes<Width, Fixed> probes;
  probes.n = sought.size();
  for (std::size_t k = 0; k < probes.n; ++k) {
    const std::string& b = sought[k]->bytes;
    probes.first[k] = Block<Width>{} + static_cast<unsigned char>(b.front());
    probes.last[k] = Block<Width>{} + static_cast<unsigned char>(b.back());
    probes.offset[k] = b.size() - 1;
  }
  const std::size_t p = Groups<8>(h, 0, limit, probes, matcher);
  return p == SIZE_MAX ? p : Groups<1>(h, p, limit, probes, matcher);
}

// The blocks for any number of strings, with the loop over them unrolled
// for the common one and two.
template <std::size_t Width>
[[gnu::always_inline]] inline std::size_t AnyCount(Bytes h, std::size_t limit, std::span<Sought* const> sought,
                                                   Matcher& matcher) {
  switch (sought.size()) {
    case 1:
      return Blocks<Width, 1>(h, limit, sought, matcher);
    case 2:
      return Blocks<Width, 2>(h, limit, sought, matcher);
    default:
      return Blocks<Width, 0>(h, limit, sought, matcher);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] std::size_t WideBlocks(Bytes h, std::size_t limit, std::span<Sought* const> sought,
                                               Matcher& matcher) {
  return AnyCount<32>(h, limit, sought, matcher);
}
#endif

std::size_t AnyBlocks(Bytes h, std::size_t limit, std::span<Sought* const> sought, Matcher& matcher) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return WideBlocks(h, limit, sought, matcher);
#endif
  return AnyCount<16>(h, limit, sought, matcher);
}

// One pass for up to PassNeedles strings, none of them empty or longer
// than `hay`.
void Pass(std::string_view hay, std::span<Sought* const> sought) {
  Matcher matcher(hay, sought);
  std::size_t longest = 0;
  for (const Sought* s : sought) longest = std::max(longest, s->bytes.size());
  std::size_t p = 0;
  if (matcher.Open()) p = AnyBlocks(At(hay), hay.size() - longest + 1, sought, matcher);
  for (; p < hay.size() && matcher.Open(); ++p) matcher.Check(p);
}

}  // namespace

EncodingSet EncodingsOfWidth(int width) {
  EncodingSet set = 0;
  for (int e = 0; e < EncodingCount; ++e) {
    if (Encodings[e].width == width) set |= static_cast<EncodingSet>(1u << e);
  }
  return set;
}

std::int64_t Decode(int e, const unsigned char* at) {
  const int width = Encodings[e].width;
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | at[i];
  if (!Encodings[e].isSigned) return static_cast<std::int64_t>(v);
  const int unused = 64 - 8 * width;
  return static_cast<std::int64_t>(v << unused) >> unused;
}

bool Encodable(int e, std::int64_t value) {
  const int bits = 8 * Encodings[e].width;
  return Encodings[e].isSigned ? value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << (bits - 1))
                               : value >= 0 && value < (std::int64_t{1} << bits);
}

bool Compares(Test test) {
  switch (test) {
    case Test::Increased:
    case Test::Decreased:
    case Test::Unchanged:
    case Test::Changed:
    case Test::By:
      return true;
    default:
      return false;
  }
}

Candidates Start(std::string_view now, const Condition& condition, std::vector<Sought>* also) {
  const bool text = condition.test == Test::Text;
  const auto textLength = static_cast<std::uint32_t>(condition.text.size());
  // The condition's own value (when it is searched for) first, then `also`.
  std::vector<Sought> sought(1);
  if (text || condition.test == Test::Equal) {
    sought.front() = {text ? condition.text : Needle(condition.low, condition.encodings), SparseCap(now.size()), {}};
  }
  if (also != nullptr)
    sought.insert(sought.end(), std::make_move_iterator(also->begin()), std::make_move_iterator(also->end()));
  FindEach(now, sought);
  if (also != nullptr) std::move(sought.begin() + 1, sought.end(), also->begin());
  Candidates every = EveryPlace(now, text, textLength, text ? 1 : condition.encodings);
  if (condition.test == Test::Every || Compares(condition.test)) return every;
  if (condition.test == Test::Within) return DensePass(every, now, condition, now);
  if (sought.front().bytes.empty()) return std::move(Collector(now.size())).Finish(now, text, textLength);
  const std::vector<std::uint64_t>& hits = sought.front().starts;
  if (hits.size() > sought.front().cap) return DensePass(every, now, condition, now);
  Candidates found;
  found.form = Candidates::Form::Sparse;
  found.text = text;
  found.textLength = textLength;
  found.size = now.size();
  found.places.reserve(hits.size());
  for (std::uint64_t p : hits) found.places.push_back({p, text ? EncodingSet{1} : condition.encodings});
  found.oldBytes.assign(found.places.size() * found.OldWidth(), '\0');
  return SparsePass(found, now, condition, now);
}

Candidates Narrow(const Candidates& before, std::string_view now, const Condition& condition, std::string_view old) {
  const bool text = condition.test == Test::Text;
  // A text's bytes may be compared as changed or unchanged; any other test
  // of the other kind starts afresh.
  const bool bytesOnly = condition.test == Test::Changed || condition.test == Test::Unchanged;
  if (!old.empty() && old.size() < now.size()) now = now.substr(0, old.size());
  if (condition.test == Test::Every || (text ? !before.text : before.text && !bytesOnly)) {
    return Start(now.substr(0, std::min<std::uint64_t>(now.size(), before.size)), condition);
  }
  if (old.empty() && before.form != Candidates::Form::Sparse) old = before.last;
  if (before.form == Candidates::Form::Sparse) return SparsePass(before, now, condition, old);
  if (before.form == Candidates::Form::Every && !Compares(condition.test)) {
    Candidates found = Start(now.substr(0, std::min<std::uint64_t>(now.size(), before.size)), condition);
    found.last = now.substr(0, found.size);
    return found;
  }
  return DensePass(before, now, condition, old);
}

Tally Count(const Candidates& c, std::size_t limit) {
  Tally t;
  auto one = [&](std::uint64_t pos, EncodingSet set) {
    if (c.text) {
      ++t.count;
      if (t.listed.size() < limit) t.listed.push_back({static_cast<std::int64_t>(pos) + 1, int(c.textLength), true});
      return;
    }
    for (int width : Widths()) {
      if ((set & EncodingsOfWidth(width)) == 0) continue;
      ++t.count;
      if (t.listed.size() < limit) t.listed.push_back({static_cast<std::int64_t>(pos) + 1, width, false});
    }
  };
  switch (c.form) {
    case Candidates::Form::Sparse:
      for (const Place& p : c.places) one(p.pos, p.set);
      break;
    case Candidates::Form::Dense: {
      std::uint64_t p = 0;
      for (; p < c.size && t.listed.size() < limit; ++p) {
        if (c.sets[p] != 0) one(p, c.sets[p]);
      }
      // The rest are only counted: how often each set is there, then how
      // many places each set stands for.
      std::array<std::uint64_t, 256> often{};
      for (; p < c.size; ++p) ++often[c.sets[p]];
      for (int set = 1; set < 256; ++set) {
        if (often[set] == 0) continue;
        int places = c.text ? 1 : 0;
        for (int width : Widths()) places += c.text || (set & EncodingsOfWidth(width)) == 0 ? 0 : 1;
        t.count += static_cast<std::int64_t>(often[set]) * places;
      }
      break;
    }
    case Candidates::Form::Every:
      // Numbers only: a text is never looked for at every place.
      for (std::uint64_t p = 0; p < c.size && t.listed.size() < limit; ++p) one(p, c.encodings & Fitting(c.size - p));
      t.count = 0;
      for (int width : Widths()) {
        if ((c.encodings & EncodingsOfWidth(width)) == 0 || c.size < static_cast<std::uint64_t>(width)) continue;
        t.count += static_cast<std::int64_t>(c.size) - width + 1;
      }
      break;
  }
  return t;
}

void FindEach(std::string_view hay, std::vector<Sought>& sought) {
  // An empty string, or one longer than the file, starts nowhere.
  std::vector<Sought*> live;
  for (Sought& s : sought) {
    if (!s.bytes.empty() && s.bytes.size() <= hay.size()) live.push_back(&s);
  }
  for (std::size_t from = 0; from < live.size(); from += PassNeedles) {
    Pass(hay, std::span<Sought* const>(live).subspan(from, std::min(PassNeedles, live.size() - from)));
  }
}

std::vector<std::uint64_t> FindAll(std::string_view hay, std::string_view needle, std::size_t cap) {
  std::vector<Sought> one{{std::string(needle), cap, {}}};
  FindEach(hay, one);
  return std::move(one.front().starts);
}

std::vector<Run> DifferingRuns(std::string_view a, std::string_view b) {
  std::vector<Run> runs;
  const std::size_t n = std::min(a.size(), b.size());
  Bytes x = At(a), y = At(b);
  std::size_t p = 0;
  while (p < n) {
    // Equal stretches are passed over 64 bytes at a time.
    while (p + 64 <= n && std::memcmp(x + p, y + p, 64) == 0) p += 64;
    while (p < n && x[p] == y[p]) ++p;
    if (p == n) break;
    const std::size_t start = p;
    while (p < n && x[p] != y[p]) ++p;
    runs.push_back({start, p - start});
  }
  if (a.size() != b.size()) {
    if (!runs.empty() && runs.back().pos + runs.back().length == n) {
      runs.back().length += std::max(a.size(), b.size()) - n;
    } else {
      runs.push_back({n, std::max(a.size(), b.size()) - n});
    }
  }
  return runs;
}

}  // namespace editor::scan
