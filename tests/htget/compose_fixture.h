// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Scripted keys for the automaton: a headless screen, the text library as
// the line editor leaves it, and the automaton at rest in Hangul mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "htget/compose.h"

namespace htget_test {

inline constexpr std::int16_t Fg = 14;
inline constexpr std::int16_t Bg = 1;
inline constexpr std::int16_t Row = 3;

inline std::string J(std::string_view utf8) { return hantext::Utf8ToJohab(utf8); }

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keys("");
    display::SetGraphicsMode();
    hantext::ResetTextState();
    hantext::SetOpaqueBackground(1);
    htget::ResetComposition();
    htget::LoadHangulTables();
    htget::SetInputMode(-1);
  }

  // Replaces the keys still to come; the automaton keeps its state.
  void Keys(std::string_view script) {
    backend_ = std::make_unique<display::HeadlessBackend>(display::ParseScript(script, "test"));
    display::UseBackend(backend_.get());
  }

  std::string Compose(std::int16_t maxLength = 20, std::int16_t cursor = 4, std::int16_t field = 2) {
    return htget::ComposeKey(Fg, Bg, maxLength, Row, cursor, field).str();
  }

  // Calls ComposeKey until the keys run out; returns every non-empty result.
  std::vector<std::string> Run(std::string_view script, std::int16_t maxLength = 20, std::int16_t cursor = 4,
                               std::int16_t field = 2) {
    Keys(script);
    std::vector<std::string> results;
    try {
      for (;;) {
        std::string r = Compose(maxLength, cursor, field);
        if (!r.empty()) results.push_back(r);
      }
    } catch (const display::KeysExhausted&) {
    }
    return results;
  }

  // The pixels of the two cells at `column` of the test row.
  static std::vector<std::uint8_t> Cells(int column) {
    std::vector<std::uint8_t> pixels;
    for (int y = Row * 16; y < Row * 16 + 16; ++y) {
      for (int x = column * 8; x < column * 8 + 16; ++x) pixels.push_back(display::GetPixel(x, y));
    }
    return pixels;
  }

  static void PutCells(int column, const std::vector<std::uint8_t>& pixels) {
    std::uint8_t* screen = display::MutablePixels();
    auto p = pixels.begin();
    for (int y = Row * 16; y < Row * 16 + 16; ++y) {
      for (int x = column * 8; x < column * 8 + 16; ++x) screen[y * display::ScreenWidth + x] = *p++;
    }
  }

  // Whether the two cells at `column` look exactly as `text` printed there
  // opaquely in the test colours. Leaves the screen as it was.
  static bool CellsShow(int column, std::string_view text) {
    const std::vector<std::uint8_t> before = Cells(column);
    hantext::SetTextPosition(Row * 16, column * 8);
    hantext::SetTextColours(Fg, Bg);
    hantext::PrintText(text);
    const bool same = Cells(column) == before;
    PutCells(column, before);
    return same;
  }

  // Removes the exclusive-or highlight of a syllable at `column`.
  static void RemoveHighlight(int column) {
    hantext::SetTextColours(Fg, Bg);
    hantext::FillCell(Row * 16, column, 1, 3);
  }

  std::unique_ptr<display::HeadlessBackend> backend_;
};

}  // namespace htget_test
