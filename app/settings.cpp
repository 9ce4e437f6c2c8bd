// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings.h"

#include <string>

#include "storage/backups.h"
#include "storage/user_files.h"

namespace app {
namespace {

// Takes one line into `settings`; false for a key or value it does not know.
bool Take(Settings& settings, const std::string& key, const std::string& value) {
  if (key == "scale") {
    const std::optional<int> n = storage::NumberWithin(value, 1, MostScale);
    settings.scale = n.value_or(0);
    return n.has_value();
  }
  if (key == "fullscreen" && (value == "yes" || value == "no")) {
    settings.fullscreen = value == "yes";
    return true;
  }
  if (key == "keep-backups") {
    settings.keepBackups = storage::NumberWithin(value, 0, storage::MostKeptBackups);
    return settings.keepBackups.has_value();
  }
  return false;
}

}  // namespace

Settings ReadSettings() {
  // Each line is taken as it is checked; a file refused after some lines
  // were taken comes back empty, and then the defaults stand.
  Settings settings;
  const storage::KeyValues lines = storage::ReadUserFile(
      storage::UserFile::Settings,
      [&settings](const std::string& key, const std::string& value) { return Take(settings, key, value); });
  return lines.empty() ? Settings() : settings;
}

void WriteSettings(const Settings& settings) {
  storage::KeyValues lines;
  if (settings.scale > 0) lines.emplace_back("scale", std::to_string(settings.scale));
  if (settings.fullscreen) lines.emplace_back("fullscreen", *settings.fullscreen ? "yes" : "no");
  if (settings.keepBackups) lines.emplace_back("keep-backups", std::to_string(*settings.keepBackups));
  storage::WriteUserFile(storage::UserFile::Settings, lines);
}

}  // namespace app
