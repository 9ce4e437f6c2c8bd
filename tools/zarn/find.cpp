// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/find.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace zarn {
namespace {

constexpr int AllWidths = 1 | 2 | 4;

std::string_view Bytes(const std::map<std::string, std::string>& files, const std::string& name) {
  return files.at(name);
}

std::uint32_t Load(const unsigned char* at, int width) {
  std::uint32_t v = 0;
  std::memcpy(&v, at, static_cast<std::size_t>(width));  // little-endian hosts only
  return v;
}

// Keeps in `flags` (bit 0: 1 byte, bit 1: 2 bytes, bit 2: 4 bytes) only the
// widths at which `data` holds `value`. The last positions, where a wider
// number would run past the searched bytes, are cleared for that width.
void KeepNumber(std::vector<std::uint8_t>& flags, std::string_view data, std::int64_t value) {
  const std::size_t n = flags.size();
  const auto* d = reinterpret_cast<const unsigned char*>(data.data());
  const std::uint8_t b = static_cast<std::uint8_t>(value);
  const std::uint16_t w = static_cast<std::uint16_t>(value);
  const std::uint32_t l = static_cast<std::uint32_t>(value);
  const std::uint8_t allowed = static_cast<std::uint8_t>((FitsWidth(value, 1) ? 1 : 0) | (FitsWidth(value, 2) ? 2 : 0) |
                                                         (FitsWidth(value, 4) ? 4 : 0));
  std::uint8_t* f = flags.data();
  const std::size_t body = n >= 4 ? n - 3 : 0;
  for (std::size_t p = 0; p < body; ++p) {
    std::uint16_t w16;
    std::uint32_t l32;
    std::memcpy(&w16, d + p, 2);
    std::memcpy(&l32, d + p, 4);
    const std::uint8_t m = static_cast<std::uint8_t>((d[p] == b) | (w16 == w) << 1 | (l32 == l) << 2);
    f[p] &= m & allowed;
  }
  for (std::size_t p = body; p < n; ++p) {
    std::uint8_t m = d[p] == b ? 1 : 0;
    if (p + 2 <= n && Load(d + p, 2) == w) m |= 2;
    f[p] &= m & allowed;
  }
}

// Keeps the widths whose bytes differ (changed) or are equal in a and b.
void KeepChange(std::vector<std::uint8_t>& flags, std::string_view a, std::string_view b, bool changed) {
  const std::size_t n = flags.size();
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  std::uint8_t* f = flags.data();
  const std::size_t body = n >= 4 ? n - 3 : 0;
  const std::uint8_t flip = changed ? 7 : 0;
  for (std::size_t p = 0; p < body; ++p) {
    const bool s1 = x[p] == y[p];
    const bool s2 = s1 && x[p + 1] == y[p + 1];
    const bool s4 = s2 && x[p + 2] == y[p + 2] && x[p + 3] == y[p + 3];
    const std::uint8_t same = static_cast<std::uint8_t>(s1 | s2 << 1 | s4 << 2);
    f[p] &= same ^ flip;
  }
  for (std::size_t p = body; p < n; ++p) {
    const bool s1 = x[p] == y[p];
    const bool s2 = s1 && p + 1 < n && x[p + 1] == y[p + 1];
    f[p] &= static_cast<std::uint8_t>((s1 | s2 << 1) ^ flip);
  }
}

// The widths (mask of 1, 2, 4) at which `data` holds `value` at p.
std::uint8_t WidthsHolding(std::string_view data, std::size_t size, std::size_t p, std::int64_t value) {
  const auto* d = reinterpret_cast<const unsigned char*>(data.data());
  std::uint8_t m = 0;
  for (int width : {1, 2, 4}) {
    if (FitsWidth(value, width) && p + static_cast<std::size_t>(width) <= size &&
        Load(d + p, width) == (static_cast<std::uint32_t>(value) & (width == 4 ? ~0u : (1u << (8 * width)) - 1))) {
      m |= static_cast<std::uint8_t>(width);
    }
  }
  return m;
}

// The widths whose bytes at p differ (changed) or are equal in a and b.
std::uint8_t WidthsChanged(std::string_view a, std::string_view b, std::size_t size, std::size_t p, bool changed) {
  std::uint8_t m = 0;
  for (int width : {1, 2, 4}) {
    const auto w = static_cast<std::size_t>(width);
    if (p + w <= size && (a.compare(p, w, b.substr(p, w)) != 0) == changed) m |= static_cast<std::uint8_t>(width);
  }
  return m;
}

struct Place {
  std::size_t pos;
  std::uint8_t widths;
};

// The places of the first file's value found by its lowest byte (memchr
// skips the rest quickly), then narrowed by every other condition; empty
// with `dense` set when the value's byte is too common for a list of places.
std::vector<Place> SparsePlaces(const FindRequest& request, const std::map<std::string, std::string>& files,
                                std::size_t size, int widths, bool& dense) {
  const Sighting& first = request.sightings.front();
  const std::string_view data = Bytes(files, first.file);
  const int low = static_cast<unsigned char>(first.number);
  std::vector<Place> places;
  for (std::size_t p = 0; p < size;) {
    const void* hit = std::memchr(data.data() + p, low, size - p);
    if (hit == nullptr) break;
    p = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
    const std::uint8_t m = WidthsHolding(data, size, p, first.number) & widths;
    if (m != 0) places.push_back({p, m});
    if (places.size() > size / 16 + 64) {
      dense = true;
      return {};
    }
    ++p;
  }
  std::erase_if(places, [&](Place& place) {
    for (std::size_t k = 1; k < request.sightings.size(); ++k) {
      const Sighting& s = request.sightings[k];
      place.widths &= WidthsHolding(Bytes(files, s.file), size, place.pos, s.number);
    }
    for (const auto& [a, b] : request.changed) {
      place.widths &= WidthsChanged(Bytes(files, a), Bytes(files, b), size, place.pos, true);
    }
    for (const auto& [a, b] : request.unchanged) {
      place.widths &= WidthsChanged(Bytes(files, a), Bytes(files, b), size, place.pos, false);
    }
    return place.widths == 0;
  });
  return places;
}

// Every place, one flag byte a position: for conditions without a value,
// or a value whose bytes are everywhere.
std::vector<std::uint8_t> DenseFlags(const FindRequest& request, const std::map<std::string, std::string>& files,
                                     std::size_t size, int widths) {
  std::vector<std::uint8_t> flags(size, static_cast<std::uint8_t>(widths));
  for (const Sighting& s : request.sightings) KeepNumber(flags, Bytes(files, s.file), s.number);
  for (const auto& [a, b] : request.changed) KeepChange(flags, Bytes(files, a), Bytes(files, b), true);
  for (const auto& [a, b] : request.unchanged) KeepChange(flags, Bytes(files, a), Bytes(files, b), false);
  // Widths that run past the end are cleared before counting.
  for (std::size_t p = size >= 3 ? size - 3 : 0; p < size; ++p) {
    if (p + 4 > size) flags[p] &= 3;
    if (p + 2 > size) flags[p] &= 1;
  }
  return flags;
}

void Count(FindResult& result, std::size_t pos, std::uint8_t widths, std::size_t limit) {
  result.count += std::popcount(widths);
  for (int width : {1, 2, 4}) {
    if ((widths & width) && result.listed.size() < limit) {
      result.listed.push_back({static_cast<std::int64_t>(pos) + 1, width, false});
    }
  }
}

FindResult NumberCandidates(const FindRequest& request, const std::map<std::string, std::string>& files,
                            std::size_t size, std::size_t limit) {
  const int widths = request.widths == 0 ? (request.sightings.empty() ? 1 : AllWidths) : request.widths;
  FindResult result;
  bool dense = request.sightings.empty();
  if (!dense) {
    const std::vector<Place> places = SparsePlaces(request, files, size, widths, dense);
    for (const Place& place : places) Count(result, place.pos, place.widths, limit);
    if (!dense) return result;
  }
  const std::vector<std::uint8_t> flags = DenseFlags(request, files, size, widths);
  for (std::size_t p = 0; p < size; ++p) {
    if (flags[p] != 0) Count(result, p, flags[p], limit);
  }
  return result;
}

bool SameBytes(std::string_view a, std::string_view b, std::size_t p, std::size_t n) {
  return std::memcmp(a.data() + p, b.data() + p, n) == 0;
}

FindResult TextCandidates(const FindRequest& request, const std::map<std::string, std::string>& files, std::size_t size,
                          std::size_t limit) {
  std::size_t longest = 0;
  for (const Sighting& s : request.sightings) longest = std::max(longest, s.johab.size());
  FindResult result;
  if (longest == 0 || longest > size) return result;
  const Sighting& first = request.sightings.front();
  const std::string_view data = Bytes(files, first.file).substr(0, size);
  const std::string_view needle = first.johab;
  for (const char* at = data.data(); at < data.data() + data.size();) {
    const void* hit =
        ::memmem(at, static_cast<std::size_t>(data.data() + data.size() - at), needle.data(), needle.size());
    if (hit == nullptr) break;
    const auto p = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
    at = static_cast<const char*>(hit) + 1;
    if (p + longest > size) break;
    bool keep = true;
    for (const Sighting& s : request.sightings) {
      keep = keep && Bytes(files, s.file).compare(p, s.johab.size(), s.johab) == 0;
    }
    for (const auto& [a, b] : request.changed) keep = keep && !SameBytes(Bytes(files, a), Bytes(files, b), p, longest);
    for (const auto& [a, b] : request.unchanged) keep = keep && SameBytes(Bytes(files, a), Bytes(files, b), p, longest);
    if (!keep) continue;
    ++result.count;
    if (result.listed.size() < limit) {
      result.listed.push_back({static_cast<std::int64_t>(p) + 1, static_cast<int>(longest), true});
    }
  }
  return result;
}

}  // namespace

bool FitsWidth(std::int64_t value, int width) {
  const int bits = 8 * width;
  return value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << bits);
}

FindResult Find(const FindRequest& request, const std::map<std::string, std::string>& files, std::size_t limit) {
  std::vector<std::string> names;
  for (const Sighting& s : request.sightings) names.push_back(s.file);
  for (const auto& [a, b] : request.changed) names.insert(names.end(), {a, b});
  for (const auto& [a, b] : request.unchanged) names.insert(names.end(), {a, b});
  std::size_t size = SIZE_MAX, largest = 0;
  for (const std::string& name : names) {
    size = std::min(size, Bytes(files, name).size());
    largest = std::max(largest, Bytes(files, name).size());
  }
  if (names.empty()) size = 0;
  const bool text = !request.sightings.empty() && request.sightings.front().text;
  FindResult result =
      text ? TextCandidates(request, files, size, limit) : NumberCandidates(request, files, size, limit);
  result.searched = static_cast<std::int64_t>(size);
  result.sizesDiffer = largest != size;
  return result;
}

}  // namespace zarn
