// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The key codes the program reads, as PollKey returns them: one byte, or 0
// and the key's scan code.
#include <string>

namespace display::keys {

inline const std::string Enter = "\r";
inline const std::string Esc = "\x1b";
inline const std::string Backspace = "\b";
inline const std::string Up{"\0\x48", 2};
inline const std::string Down{"\0\x50", 2};
inline const std::string Left{"\0\x4B", 2};
inline const std::string Right{"\0\x4D", 2};
inline const std::string Home{"\0\x47", 2};
inline const std::string End{"\0\x4F", 2};
inline const std::string Insert{"\0\x52", 2};
inline const std::string Delete{"\0\x53", 2};
inline const std::string PageUp{"\0\x49", 2};
inline const std::string PageDown{"\0\x51", 2};
inline const std::string F1{"\0\x3B", 2};
inline const std::string F3{"\0\x3D", 2};
// Ctrl with a letter: the letter's place in the alphabet.
inline const std::string CtrlY = "\x19";
inline const std::string CtrlZ = "\x1a";
inline const std::string AltB{"\0\x30", 2};
// Starts a two-key input of a two-byte code: this byte and the next key.
inline constexpr unsigned char SymbolKey = 0xD4;

}  // namespace display::keys
