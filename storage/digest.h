// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A 64-bit digest of a byte stream, for telling whether a file changed: not
// a protection against a file made to collide on purpose.
#include <cstddef>
#include <cstdint>

namespace storage {

class Digest {
 public:
  void Add(const char* bytes, std::size_t n);
  std::uint64_t Value() const;

 private:
  std::uint64_t lanes_[4] = {0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u, 0x082EFA98EC4E6C89u};
  unsigned char tail_[32] = {};
  std::size_t tailSize_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace storage
