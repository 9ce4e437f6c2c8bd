// SPDX-License-Identifier: GPL-2.0-or-later
// A folder name of any bytes as the folder chooser shows it: read as UTF-8
// or CP949 it comes out as valid UTF-8, or else as the bytes it was; either
// way the Johab for the screen is made without a failure.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hantext/utf8.h"

namespace {

// Well-formed UTF-8: each lead byte with its continuation bytes, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (n == 0 || at + n > text.size()) return false;
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[at + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    at += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string shown = hantext::NameToUtf8(bytes);
  // What comes out is UTF-8, or the name as it was when it is neither.
  if (!IsUtf8(shown) && shown != bytes) std::abort();
  if (IsUtf8(bytes) && shown != bytes) std::abort();
  hantext::Utf8ToJohabReplacing(shown);
  return 0;
}
