// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/chooser_list.h"

#include <algorithm>
#include <unordered_map>

#include "display/keys.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"

namespace editor::chooser {

namespace keys = display::keys;

namespace {

// A name from the disk in Johab, what has no Johab code marked: converted
// (through iconv where it is not UTF-8) once for each name and kept for the
// run, so that redrawing a list converts nothing.
const std::string& JohabName(const std::string& name) {
  static std::unordered_map<std::string, std::string> converted;
  auto it = converted.find(name);
  if (it == converted.end())
    it = converted.emplace(name, hantext::Utf8ToJohabReplacing(hantext::NameToUtf8(name))).first;
  return it->second;
}

}  // namespace

std::string ForScreen(const std::string& name, std::size_t width, bool fromLeft) {
  const std::string& johab = JohabName(name);
  if (johab.size() <= width) return johab;
  if (!fromLeft) return std::string(hantext::CutToCharacters(johab, width));
  // The last characters that fit: walk from the start to the first
  // character boundary that leaves few enough bytes.
  std::size_t start = 0;
  while (johab.size() - start > width - 3) start += hantext::CharacterLength(johab, start);
  return "..." + johab.substr(start);
}

void Padded(std::string text, std::size_t width, int foreground, int background) {
  text.resize(std::max(text.size(), width), ' ');
  hantext::SetTextColours(foreground, background);
  hantext::PrintText(text);
}

int Moved(const std::string& key, int sel, int count) {
  if (key == keys::Up) return sel == 0 ? count - 1 : sel - 1;
  if (key == keys::Down) return sel == count - 1 ? 0 : sel + 1;
  if (key == keys::Home) return 0;
  if (key == keys::End) return count - 1;
  if (key == keys::PageUp) return std::max(sel - ListRows, 0);
  if (key == keys::PageDown) return std::min(sel + ListRows, count - 1);
  return sel;
}

int Scrolled(int top, int sel) {
  if (sel < top) return sel;
  if (sel >= top + ListRows) return sel - ListRows + 1;
  return top;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace editor::chooser
