// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings of zarnedit kept between runs in the settings file
// (storage/user_files.h): scale=N, fullscreen=yes|no, keep-backups=N. The
// command line wins over each of them.
#include <optional>

namespace app {

struct Settings {
  int scale = 0;  // 0: none kept
  std::optional<bool> fullscreen;
  std::optional<int> keepBackups;
  friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr int MostScale = 8;

// The settings file's settings; none from a file that is missing or not
// trusted (set aside, standard error says so).
Settings ReadSettings();

// Writes them; a failure is said on standard error and the run goes on.
void WriteSettings(const Settings& settings);

}  // namespace app
