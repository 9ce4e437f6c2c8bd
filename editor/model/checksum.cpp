// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/checksum.h"

#include <array>
#include <cctype>

namespace editor {
namespace {

using enum ChecksumMethod;

// The parameters of the CRC catalogue's entries, by their catalogue names.
constexpr std::array Algorithms{
    ChecksumAlgorithm{"SUM-8", Sum, 1},
    ChecksumAlgorithm{"SUM-16", Sum, 2},
    ChecksumAlgorithm{"SUM-32", Sum, 4},
    ChecksumAlgorithm{"XOR-8", Xor, 1},
    ChecksumAlgorithm{"NEG-SUM-8", NegatedSum, 1},
    ChecksumAlgorithm{"CRC-16/ARC", Crc, 2, 0x8005, 0x0000, true, 0x0000},
    ChecksumAlgorithm{"CRC-16/IBM-3740", Crc, 2, 0x1021, 0xFFFF, false, 0x0000},
    ChecksumAlgorithm{"CRC-16/XMODEM", Crc, 2, 0x1021, 0x0000, false, 0x0000},
    ChecksumAlgorithm{"CRC-16/KERMIT", Crc, 2, 0x1021, 0x0000, true, 0x0000},
    ChecksumAlgorithm{"CRC-16/MODBUS", Crc, 2, 0x8005, 0xFFFF, true, 0x0000},
    ChecksumAlgorithm{"CRC-16/IBM-SDLC", Crc, 2, 0x1021, 0xFFFF, true, 0xFFFF},
    ChecksumAlgorithm{"CRC-16/SPI-FUJITSU", Crc, 2, 0x1021, 0x1D0F, false, 0x0000},
    ChecksumAlgorithm{"CRC-16/UMTS", Crc, 2, 0x8005, 0x0000, false, 0x0000},
    ChecksumAlgorithm{"CRC-16/USB", Crc, 2, 0x8005, 0xFFFF, true, 0xFFFF},
    ChecksumAlgorithm{"CRC-16/MAXIM-DOW", Crc, 2, 0x8005, 0x0000, true, 0xFFFF},
    ChecksumAlgorithm{"CRC-16/GENIBUS", Crc, 2, 0x1021, 0xFFFF, false, 0xFFFF},
    ChecksumAlgorithm{"CRC-16/MCRF4XX", Crc, 2, 0x1021, 0xFFFF, true, 0x0000},
    ChecksumAlgorithm{"CRC-16/DNP", Crc, 2, 0x3D65, 0x0000, true, 0xFFFF},
    ChecksumAlgorithm{"CRC-32/ISO-HDLC", Crc, 4, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF},
    ChecksumAlgorithm{"CRC-32/BZIP2", Crc, 4, 0x04C11DB7, 0xFFFFFFFF, false, 0xFFFFFFFF},
    ChecksumAlgorithm{"CRC-32/MPEG-2", Crc, 4, 0x04C11DB7, 0xFFFFFFFF, false, 0x00000000},
    ChecksumAlgorithm{"CRC-32/CKSUM", Crc, 4, 0x04C11DB7, 0x00000000, false, 0xFFFFFFFF},
    ChecksumAlgorithm{"CRC-32/JAMCRC", Crc, 4, 0x04C11DB7, 0xFFFFFFFF, true, 0x00000000},
    ChecksumAlgorithm{"CRC-32/ISCSI", Crc, 4, 0x1EDC6F41, 0xFFFFFFFF, true, 0xFFFFFFFF},
    ChecksumAlgorithm{"CRC-32/XFER", Crc, 4, 0x000000AF, 0x00000000, false, 0x00000000},
    ChecksumAlgorithm{"CRC-32/AIXM", Crc, 4, 0x814141AB, 0x00000000, false, 0x00000000},
    ChecksumAlgorithm{"CRC-32/AUTOSAR", Crc, 4, 0xF4ACFB13, 0xFFFFFFFF, true, 0xFFFFFFFF},
    ChecksumAlgorithm{"CRC-32/BASE91-D", Crc, 4, 0xA833982B, 0xFFFFFFFF, true, 0xFFFFFFFF},
};

std::uint32_t Mask(int bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

std::uint32_t Reflect(std::uint32_t value, int bits) {
  std::uint32_t out = 0;
  for (int b = 0; b < bits; ++b, value >>= 1) out = (out << 1) | (value & 1);
  return out;
}

// The register after each of the 256 bytes, shifted through from zero: for
// a reflected CRC the register moves right and holds the reflected
// polynomial, otherwise it moves left with the byte in its top bits.
std::array<std::uint32_t, 256> CrcTable(const ChecksumAlgorithm& a) {
  std::array<std::uint32_t, 256> table{};
  if (a.bytes != 2 && a.bytes != 4) return table;  // every CRC here has 16 or 32 bits
  const int bits = 8 * a.bytes;
  const std::uint32_t top = 1u << (bits - 1);
  const std::uint32_t reflectedPoly = Reflect(a.polynomial, bits);
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t reg = a.reflected ? byte : byte << (bits - 8);
    for (int k = 0; k < 8; ++k) {
      if (a.reflected) {
        reg = (reg & 1) ? (reg >> 1) ^ reflectedPoly : reg >> 1;
      } else {
        reg = (reg & top) ? (reg << 1) ^ a.polynomial : reg << 1;
      }
    }
    table[byte] = reg & Mask(a.bytes);
  }
  return table;
}

using Table = std::array<std::uint32_t, 256>;

// The table of an algorithm, made once for each of the catalogue's (the
// search of zarn find runs a CRC over many short blocks); `own` holds the
// table of an algorithm from elsewhere.
const Table& TableOf(const ChecksumAlgorithm& a, Table& own) {
  static std::array<Table, Algorithms.size()> tables;
  static std::array<bool, Algorithms.size()> made{};
  const auto* first = Algorithms.data();
  if (&a < first || &a >= first + Algorithms.size()) return own = CrcTable(a);
  const auto k = static_cast<std::size_t>(&a - first);
  if (!made[k]) {
    tables[k] = CrcTable(a);
    made[k] = true;
  }
  return tables[k];
}

// Runs the CRC register over `data`, telling `each` the checksum of every
// start of it (its first k bytes, k = 0..size).
template <typename Each>
void RunCrc(const ChecksumAlgorithm& a, std::string_view data, Each each) {
  const int bits = 8 * a.bytes;
  Table own;
  const Table& table = TableOf(a, own);
  // A reflected register holds the reflected initial value.
  std::uint32_t reg = a.reflected ? Reflect(a.initial, bits) : a.initial;
  each((reg ^ a.finalXor) & Mask(a.bytes));
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    if (a.reflected) {
      reg = (reg >> 8) ^ table[(reg ^ byte) & 0xFF];
    } else {
      reg = ((reg << 8) ^ table[((reg >> (bits - 8)) ^ byte) & 0xFF]) & Mask(a.bytes);
    }
    each((reg ^ a.finalXor) & Mask(a.bytes));
  }
}

// A sum, exclusive-or or negated sum from the byte sum and the
// exclusive-or of the bytes.
std::uint32_t Finished(const ChecksumAlgorithm& a, std::uint32_t sum, std::uint32_t all) {
  switch (a.method) {
    case Sum:
      return sum & Mask(a.bytes);
    case NegatedSum:
      return (0u - sum) & Mask(a.bytes);
    default:
      return all;
  }
}

}  // namespace

std::span<const ChecksumAlgorithm> ChecksumAlgorithms() { return Algorithms; }

const ChecksumAlgorithm* FindChecksum(std::string_view name) {
  for (const ChecksumAlgorithm& a : Algorithms) {
    if (a.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) {
      same = std::toupper(static_cast<unsigned char>(name[k])) == static_cast<unsigned char>(a.name[k]);
    }
    if (same) return &a;
  }
  return nullptr;
}

std::uint32_t ComputeChecksum(const ChecksumAlgorithm& algorithm, std::string_view data) {
  std::uint32_t result = 0;
  if (algorithm.method == Crc) {
    RunCrc(algorithm, data, [&](std::uint32_t value) { result = value; });
    return result;
  }
  std::uint32_t sum = 0, all = 0;
  for (const char c : data) {
    sum += static_cast<unsigned char>(c);
    all ^= static_cast<unsigned char>(c);
  }
  return Finished(algorithm, sum, all);
}

void PrefixChecksums(const ChecksumAlgorithm& algorithm, std::string_view data, std::vector<std::uint32_t>& out) {
  out.resize(data.size() + 1);
  std::size_t k = 0;
  if (algorithm.method == Crc) {
    RunCrc(algorithm, data, [&](std::uint32_t value) { out[k++] = value; });
    return;
  }
  std::uint32_t sum = 0, all = 0;
  out[k++] = Finished(algorithm, sum, all);
  for (const char c : data) {
    sum += static_cast<unsigned char>(c);
    all ^= static_cast<unsigned char>(c);
    out[k++] = Finished(algorithm, sum, all);
  }
}

}  // namespace editor
