// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/message_screen.h"

#include <algorithm>

#include "core/runtime.h"
#include "display/colours.h"
#include "display/display.h"
#include "editor/main_screen.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "widgets/panels.h"

namespace editor {
namespace {

using namespace display::colours;

constexpr int PanelLeft = 4, PanelRight = 77;
constexpr std::size_t LineWidth = 70;
// Rows 6..23 of the work panel hold the panel with its frame.
constexpr int MostLines = 14;

// The lines of a text, without the line break of the last one.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// A note in Johab, broken at blanks into lines of at most LineWidth bytes
// (a word longer than that is cut in whole characters).
std::vector<std::string> Wrapped(const std::string& utf8) {
  std::string rest = hantext::Utf8ToJohabReplacing(utf8);
  std::vector<std::string> lines;
  while (rest.size() > LineWidth) {
    std::size_t cut = rest.rfind(' ', LineWidth);
    if (cut == std::string::npos || cut == 0) cut = hantext::CutToCharacters(rest, LineWidth).size();
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  lines.push_back(rest);
  return lines;
}

void Draw(const std::vector<std::string>& text, const std::vector<std::string>& notes) {
  DrawFrame("zarnedit", "", hantext::Utf8ToJohab("   아무 키나 누르면 끝납니다."));
  const int lines = static_cast<int>(text.size() + (notes.empty() ? 0 : notes.size() + 1));
  const int shown = std::min(lines, MostLines);
  const int top = 14 - (shown + 1) / 2;
  widgets::FillCells(PanelLeft, top, PanelRight, top + shown + 2, Red);
  widgets::FrameCells(PanelLeft, top, PanelRight, top + shown + 2, 3);
  int row = top + 1;
  for (const std::string& line : text) {
    if (row > top + shown) return;
    const std::string johab = hantext::Utf8ToJohabReplacing(line);
    widgets::PrintAt(row++, CentredColumn(johab), Yellow, -1, johab);
  }
  ++row;
  for (const std::string& line : notes) {
    if (row > top + shown) return;
    widgets::PrintAt(row++, PanelLeft + 3, White, -1, line);
  }
}

}  // namespace

void ShowTextScreenOnGraphics(std::string_view text, const std::vector<std::string>& notes) {
  std::vector<std::string> wrapped;
  for (const std::string& note : notes) {
    for (std::string& line : Wrapped(note)) wrapped.push_back(std::move(line));
  }
  try {
    display::SetGraphicsMode();
    Draw(Lines(text), wrapped);
    display::WaitKey();
  } catch (const core::ProgramEnd&) {
    // No window to show it in: the text and standard error are all there is.
  }
  display::SetTextMode();
}

}  // namespace editor
