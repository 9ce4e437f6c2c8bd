#pragma once
// The key codes the editor's screens compare against, and the keyboard wait
// they share.
#include <string>

namespace editor {

inline const std::string KeyEnter = "\r";
inline const std::string KeyEsc = "\x1b";
inline const std::string KeyUp{"\0\x48", 2};
inline const std::string KeyDown{"\0\x50", 2};
inline const std::string KeyF1{"\0\x3B", 2};

// Polls the keyboard until it returns a key, and returns that key.
std::string NextKey();

}  // namespace editor
