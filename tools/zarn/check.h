// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checking a loaded definition and the save files it names for what the
// editor would get wrong or the user would not expect.
#include <string>
#include <vector>

#include "tools/zarn/game.h"

namespace zarn {

struct Finding {
  int line = 0;  // of the definition
  std::string text;
};

// Every finding, in line order. A save file that is not there is no
// finding but a note, in `notes` when given (refused names are findings).
std::vector<Finding> CheckGame(const Game& game, std::vector<Finding>* notes = nullptr);

}  // namespace zarn
