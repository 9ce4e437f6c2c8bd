// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checksums that games keep over a range of their save files: byte sums,
// an exclusive-or, the two's complement of a sum, and the CRC-16 and CRC-32
// variants of the CRC catalogue, each by its catalogue name.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace editor {

enum class ChecksumMethod { Sum, Xor, NegatedSum, Crc };

// One algorithm. A CRC is given by its polynomial (without the top bit), the
// register's value before the first byte, whether bytes go in (and the
// result comes out) lowest bit first, and the value the result is
// exclusive-ored with at the end.
struct ChecksumAlgorithm {
  std::string_view name;
  ChecksumMethod method;
  int bytes;  // 1, 2 or 4: the width of the result
  std::uint32_t polynomial = 0;
  std::uint32_t initial = 0;
  bool reflected = false;
  std::uint32_t finalXor = 0;
};

// Every algorithm known, sums first, then the CRC-16 and CRC-32 variants.
std::span<const ChecksumAlgorithm> ChecksumAlgorithms();

// The algorithm named `name` (letters in either case), or nullptr.
const ChecksumAlgorithm* FindChecksum(std::string_view name);

// The checksum of `data` by `algorithm`, in its width.
std::uint32_t ComputeChecksum(const ChecksumAlgorithm& algorithm, std::string_view data);

// The checksum of every start of `data` into `out`: element k is that of
// its first k bytes (k = 0..size), in one pass; `out` keeps its storage from
// call to call.
void PrefixChecksums(const ChecksumAlgorithm& algorithm, std::string_view data, std::vector<std::uint32_t>& out);

}  // namespace editor
