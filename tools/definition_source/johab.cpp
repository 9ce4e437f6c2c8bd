// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/definition_source/johab.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "core/characters.h"
#include "core/utf8.h"

namespace definition_source {
namespace {

// `code` in upper-case hexadecimal, at least `digits` wide.
std::string Hex(unsigned code, std::size_t digits) {
  // Sixteen characters are more than the eight hexadecimal digits of a 32-bit value, so to_chars
  // has room and its error code is not looked at.
  char buffer[16];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, code, 16).ptr);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The comparison comes before the subtraction because the sizes are unsigned: 0xE9 at four
  // digits gets two zeros, "00E9", while 0x1F600 is already wider and gets none.
  return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

[[noreturn]] void Reject(const std::string& what, std::size_t offset) {
  throw std::invalid_argument(what + " at byte offset " + std::to_string(offset));
}

// One iconv conversion, opened on first use and kept for the run.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("the C library cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in` and appends it to `out`; false when iconv refuses
  // it (errno tells why).
  bool Convert(std::string_view in, std::string& out) {
    // The descriptor is kept between calls, so it is put back to its initial state here; a call
    // that was refused midway would otherwise affect the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[64];
    // E2BIG only says that the 64-byte buffer is full: its bytes are appended and the loop goes on
    // from where `src` stands. On another error the bytes converted so far are already in `out`,
    // so a caller that gets false must give `out` up.
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t done = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string ToJohab(std::string_view utf8) {
  // If opening fails, the constructor's std::runtime_error leaves the static uninitialised, and
  // the next call tries again.
  static Converter toJohab("JOHAB", "UTF-8");
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    const core::Utf8Read read = core::ReadUtf8(utf8, pos);
    if (read.fault != core::Utf8Fault::None) Reject(core::Utf8FaultText(utf8, read), read.at);
    // One character is converted at a time, so that a refusal can name its code point and byte
    // offset.
    if (!toJohab.Convert(utf8.substr(pos, read.length), out)) {
      Reject("U+" + Hex(static_cast<unsigned>(read.code), 4) +
                 " has no Johab code (only ASCII and the KS X 1001 characters: Hangul, Hanja, symbols)",
             pos);
    }
    pos += read.length;
  }
  return out;
}

std::string FromJohab(std::string_view johab) {
  static Converter fromJohab("UTF-8", "JOHAB");
  std::string out;
  for (std::size_t pos = 0; pos < johab.size(); pos += core::CharacterLength(johab, pos)) {
    const char c = johab[pos];
    if (!core::IsLeadByte(c)) {
      out.push_back(c);
    } else if (pos + 1 == johab.size()) {
      // Without this case the last byte would go to Convert alone, and the message below would
      // read johab[pos + 1] past the end.
      Reject("Johab lead byte 0x" + Hex(static_cast<unsigned char>(c), 2) + " at the end of the text", pos);
    } else if (!fromJohab.Convert(johab.substr(pos, 2), out)) {
      // Lead byte first: 0x88 followed by 0x61 is reported as 0x8861.
      const unsigned code = static_cast<unsigned char>(c) << 8 | static_cast<unsigned char>(johab[pos + 1]);
      Reject("0x" + Hex(code, 4) + " is no Johab character", pos);
    }
  }
  return out;
}

}  // namespace definition_source
