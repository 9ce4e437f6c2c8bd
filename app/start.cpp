// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/start.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace app {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return "/";
}

editor::StartOptions StartFor(bool fromDesktop, bool gameGiven) {
  editor::StartOptions options;
  options.textScreenOnGraphics = fromDesktop;
  if (fromDesktop && !gameGiven) options.chooseFrom = HomeFolder();
  return options;
}

}  // namespace app
