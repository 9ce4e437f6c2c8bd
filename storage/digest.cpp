// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace storage {
namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Fu;

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  lane += word * Prime2;
  lane = std::rotl(lane, 31);
  return lane * Prime1;
}

// Eight bytes as a number in the machine's own order: the digest is only
// ever compared with one made by the same machine.
std::uint64_t Word(const unsigned char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

void Digest::Add(const char* bytes, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  length_ += n;
  // Four lanes over 32-byte blocks, so that the multiplications of one block
  // do not wait for each other.
  while (n > 0) {
    if (tailSize_ == 0 && n >= 32) {
      for (int l = 0; l < 4; ++l) lanes_[l] = Round(lanes_[l], Word(p + 8 * l));
      p += 32;
      n -= 32;
      continue;
    }
    const std::size_t take = std::min<std::size_t>(32 - tailSize_, n);
    std::memcpy(tail_ + tailSize_, p, take);
    tailSize_ += take;
    p += take;
    n -= take;
    if (tailSize_ == 32) {
      for (int l = 0; l < 4; ++l) lanes_[l] = Round(lanes_[l], Word(tail_ + 8 * l));
      tailSize_ = 0;
    }
  }
}

std::uint64_t Digest::Value() const {
  std::uint64_t h = length_ * Prime1;
  for (int l = 0; l < 4; ++l) h = Round(h ^ std::rotl(lanes_[l], 7 * l + 1), lanes_[l]);
  for (std::size_t i = 0; i < tailSize_; ++i) h = Round(h, tail_[i] + (i << 8));
  h ^= h >> 33;
  h *= Prime2;
  h ^= h >> 29;
  return h;
}

}  // namespace storage
