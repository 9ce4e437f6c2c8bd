// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The key codes the program reads, as PollKey returns them: one byte, or 0
// and the key's scan code. Each is its row of the named keys' table.
#include <string>

#include "display/key_table.h"

namespace display::keys {

inline const std::string Enter = Named(KeyId::Enter).code.str();
inline const std::string Esc = Named(KeyId::Esc).code.str();
inline const std::string Backspace = Named(KeyId::Backspace).code.str();
inline const std::string Tab = Named(KeyId::Tab).code.str();
inline const std::string Space = Named(KeyId::Space).code.str();
inline const std::string Up = Named(KeyId::Up).code.str();
inline const std::string Down = Named(KeyId::Down).code.str();
inline const std::string Left = Named(KeyId::Left).code.str();
inline const std::string Right = Named(KeyId::Right).code.str();
inline const std::string Home = Named(KeyId::Home).code.str();
inline const std::string End = Named(KeyId::End).code.str();
inline const std::string Insert = Named(KeyId::Insert).code.str();
inline const std::string Delete = Named(KeyId::Delete).code.str();
inline const std::string PageUp = Named(KeyId::PageUp).code.str();
inline const std::string PageDown = Named(KeyId::PageDown).code.str();
inline const std::string F1 = Named(KeyId::F1).code.str();
inline const std::string F3 = Named(KeyId::F3).code.str();
inline const std::string CtrlY = Named(KeyId::CtrlY).code.str();
inline const std::string CtrlZ = Named(KeyId::CtrlZ).code.str();
inline const std::string AltB = Named(KeyId::AltB).code.str();
// Starts a two-key input of a two-byte code: this byte and the next key.
inline constexpr unsigned char SymbolKey = static_cast<unsigned char>(Named(KeyId::Hanja).code.front());

}  // namespace display::keys
