// SPDX-License-Identifier: GPL-2.0-or-later
#include "hinput/line_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "htget/automaton.h"

namespace {

constexpr std::int16_t Row = 5;
constexpr std::int16_t Column = 10;
constexpr std::int16_t Fg = 15;
constexpr std::int16_t Bg = 1;
// The colour under and around the field.
constexpr int Backdrop = 6;

std::string J(std::string_view utf8) { return hantext::Utf8ToJohab(utf8); }

std::vector<std::uint8_t> Screen() { return {display::Pixels(), display::Pixels() + display::ScreenPixels}; }

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseKeys("");
    display::SetGraphicsMode();
    display::FillBox(0, 0, 639, 479, Backdrop);
    hantext::ResetTextState();
    hinput::InitLineEditor();
    hinput::SetInputMode(0);
  }

  struct Outcome {
    std::string returned;
    std::string left;  // what the text argument holds afterwards
  };

  // Edits `start` with the scripted keys; `shots` receives the screen at
  // every shot:NAME step.
  Outcome Edit(std::string start, std::string_view script, std::int16_t maxLength = 10) {
    UseKeys(script);
    std::string returned = hinput::EditLine(Row, Column, maxLength, Fg, Bg, start);
    return {returned, start};
  }

  void UseKeys(std::string_view script) {
    backend_ = std::make_unique<display::HeadlessBackend>(display::ParseScript(script, "test"),
                                                          [this](const std::string& name) { shots_[name] = Screen(); });
    display::UseBackend(backend_.get());
  }

  // The screen as it is with only the field drawn on the backdrop.
  static std::vector<std::uint8_t> FieldAlone(std::string_view shown) {
    const std::vector<std::uint8_t> now = Screen();
    display::FillBox(0, 0, 639, 479, Backdrop);
    hantext::SetTextPosition(Row * 16, Column * 8);
    hantext::SetTextColours(Fg, Bg);
    hantext::PrintText(shown);
    std::vector<std::uint8_t> alone = Screen();
    std::copy(now.begin(), now.end(), display::MutablePixels());
    return alone;
  }

  static std::uint8_t CellColour(const std::vector<std::uint8_t>& screen, int column) {
    // Cells of blanks are a solid colour; look at the middle of the cell.
    return screen[(Row * 16 + 8) * display::ScreenWidth + column * 8 + 4];
  }

  std::unique_ptr<display::HeadlessBackend> backend_;
  std::map<std::string, std::vector<std::uint8_t>> shots_;
};

TEST_F(LineEditorTest, Endings) {
  struct Case {
    std::string start;
    const char* script;
    std::string returned;
    std::string left;
  };
  const std::string up("\0H", 2), down("\0P", 2);
  for (const Case& c : {
           Case{"", "Esc", "\x1b", ""},
           Case{"ab", "\"cd\" Esc", "\x1b", ""},
           Case{"", "Enter", "\r", down},
           Case{"ab", "Enter", "ab", "\r"},
           Case{"", "Up", up, ""},
           Case{"ab", "Up", "ab", up},
           Case{"", "Down", down, ""},
           Case{"ab", "Down", "ab", down},
           Case{"ab", "Backspace Backspace Enter", "\r", down},
       }) {
    const Outcome o = Edit(c.start, c.script);
    EXPECT_EQ(o.returned, c.returned) << c.script;
    EXPECT_EQ(o.left, c.left) << c.script;
  }
}

TEST_F(LineEditorTest, LastSyllableIsPartOfTheTextAtEveryEnding) {
  hinput::SetInputMode(-1);
  EXPECT_EQ(Edit("", "\"gks\" Enter").returned, J("한"));
  EXPECT_EQ(Edit("", "\"gks\" Up").returned, J("한"));
  EXPECT_EQ(Edit("", "\"gks\" Down").returned, J("한"));
  EXPECT_FALSE(htget::SyllableUnderComposition());
}

struct EditCase {
  const char* utf8Start;
  const char* script;  // ends with Enter
  const char* utf8Result;
  std::int16_t maxLength = 10;
};

class Editing : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editing, GivesText) {
  const EditCase& c = GetParam();
  const std::string result = J(c.utf8Result);
  const Outcome o = Edit(J(c.utf8Start), c.script, c.maxLength);
  // An empty text comes back as the Enter key itself.
  EXPECT_EQ(o.returned, result.empty() ? "\r" : result) << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        // Cursor movement over 가나: positions 5, 3, 1 and back.
        EditCase{"가나", "Left \"x\" Enter", "가x나"}, EditCase{"가나", "Left Left \"x\" Enter", "x가나"},
        EditCase{"가나", "Left Left Left \"x\" Enter", "x가나"},
        EditCase{"가나", "Left Left Right \"x\" Enter", "가x나"},
        EditCase{"가나", "Home Right Right Right \"x\" Enter", "가나x"},
        EditCase{"가나", "Home End \"x\" Enter", "가나x"}, EditCase{"a", "Left \"x\" Enter", "ax"},
        // Backspace and Delete over one- and two-byte characters.
        EditCase{"가a", "Backspace Enter", "가"}, EditCase{"a가", "Backspace Enter", "a"},
        EditCase{"가나", "Left Backspace Enter", "나"}, EditCase{"a", "Home Backspace Enter", ""},
        EditCase{"ab", "Home Backspace Enter", "ab"}, EditCase{"가나", "Home Delete Enter", "나"},
        EditCase{"가a", "Home Right Delete Enter", "가"}, EditCase{"ab", "Delete Enter", "ab"},
        EditCase{"ab", "Home Delete Delete Delete Enter", ""},
        // Insert mode: a full text drops typed text, Tab fills the room.
        EditCase{"abcde", "\"x\" Home \"y\" Enter", "abcde", 5}, EditCase{"ab", "Tab Enter", "ab   ", 5},
        EditCase{"ab", "Home Tab Enter", "        ab", 20}, EditCase{"ab", "Space \"c\" Enter", "ab c"},
        // Overwrite mode.
        EditCase{"가나", "Insert Home \"x\" Enter", "x 나"}, EditCase{"abc", "Insert Home \"x\" Enter", "xbc"},
        EditCase{"abc", "Insert Left \"x\" Enter", "abcx"}, EditCase{"abc", "Insert Home Tab \"x\" Enter", "   x", 5},
        EditCase{"abcde", "Insert Left \"xy\" Enter", "abcde", 5},
        // Alt+B brings back the starting text, cursor after it.
        EditCase{"ab", "\"cd\" Alt+B \"x\" Enter", "abx"}, EditCase{"", "\"cd\" Alt+B \"x\" Enter", "cdx"},
        // Other extended keys are ignored.
        EditCase{"ab", "F1 F12 ext:59 \"c\" Enter", "abc"},
        // A starting text longer than the field: typed text is dropped until
        // deletions make it shorter.
        EditCase{"abcdefg", "\"x\" Enter", "abcdefg", 5},
        EditCase{"abcdefg", "Backspace Backspace \"x\" Backspace \"y\" Enter", "abcdy", 5}));

struct HangulCase {
  const char* utf8Start;
  const char* script;
  const char* utf8Result;
  std::int16_t maxLength = 10;
};

class HangulEditing : public LineEditorTest, public ::testing::WithParamInterface<HangulCase> {};

TEST_P(HangulEditing, GivesText) {
  const HangulCase& c = GetParam();
  hinput::SetInputMode(-1);
  EXPECT_EQ(Edit(J(c.utf8Start), c.script, c.maxLength).returned, J(c.utf8Result)) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Keys, HangulEditing,
                         ::testing::Values(HangulCase{"", "\"dkssudgktpdy\" Enter", "안녕하세요"},
                                           HangulCase{"", "\"gks\" Backspace Backspace \"l\" Enter", "히"},
                                           HangulCase{"", "\"gks\" Space Backspace \"k\" Enter", "한ㅏ"},
                                           // A syllable is composed inside a full text but dropped when done.
                                           HangulCase{"abcde", "Home \"rk\" Enter", "abcde", 5},
                                           // Two-byte characters with one byte of room left are dropped.
                                           HangulCase{"abcd", "Home \"rk\" Enter", "abcd", 5},
                                           HangulCase{"abcd", "Insert Left \"rk\" Shift+Space Backspace Enter", "abd",
                                                      5},
                                           // Overwriting with a syllable.
                                           HangulCase{"a가", "Insert Home \"sk\" Enter", "나 "},
                                           HangulCase{"개개", "Insert Home \"sk\" Enter", "나개"},
                                           HangulCase{"가나", "Insert Home \"sk\" Enter", "나나"},
                                           // Shift+Space hands over the syllable first, then switches to Latin.
                                           HangulCase{"", "\"rk\" Shift+Space \"rk\" Enter", "가rk"},
                                           HangulCase{"", "\"rk\" Alt+Space \"r\" Alt+Space \"k\" Enter", "가rㅏ"},
                                           // Letters typed at the field's last cell are ignored.
                                           HangulCase{"abc", "\"rk\" Enter", "abc", 4}));

TEST_F(LineEditorTest, NumberFieldNeverReachesHangul) {
  hinput::SetInputMode(1);
  EXPECT_EQ(Edit("", "\"1\" Shift+Space \"rk\" Shift+Space \"rk\" Enter").returned, "1rkrk");
  EXPECT_EQ(hinput::InputMode(), 1);
  hinput::SetInputMode(0);
  Edit("", "Shift+Space Enter");
  EXPECT_EQ(hinput::InputMode(), -1);
}

TEST_F(LineEditorTest, InsertKeyCarriesOverToTheNextEdit) {
  Edit("", "Insert Enter");
  EXPECT_EQ(hinput::InsertMode(), 0);
  EXPECT_EQ(Edit("abc", "Home \"x\" Enter").returned, "xbc");
  Edit("", "Insert Enter");
  EXPECT_EQ(hinput::InsertMode(), -1);
  EXPECT_EQ(Edit("abc", "Home \"x\" Enter").returned, "xabc");
}

TEST_F(LineEditorTest, CursorAndCompositionLeaveOnlyTheField) {
  hinput::SetInputMode(-1);
  // Blinks, moves, composes, deletes and ends with a composed syllable.
  Edit(J("가나"), "wait:450 Left wait:250 Home \"gks\" wait:201 Backspace End \"rk\" Esc");
  EXPECT_EQ(Screen(), FieldAlone(J("하가나가   ")));
}

TEST_F(LineEditorTest, StartingTextLongerThanTheFieldIsShownCut) {
  Edit("abcdefgh", "Esc", 5);
  EXPECT_EQ(Screen(), FieldAlone("abcdef"));
}

TEST_F(LineEditorTest, CursorBlinksEvery200Polls) {
  // The cursor after "ab" is one cell at column 12.
  Edit("ab", "shot:on wait:199 shot:still wait:1 shot:off wait:200 shot:again Esc");
  const int cursor = Column + 2;
  const std::uint8_t lit = Bg ^ Fg;
  EXPECT_EQ(CellColour(shots_["on"], cursor), lit);
  EXPECT_EQ(CellColour(shots_["still"], cursor), lit);
  EXPECT_EQ(CellColour(shots_["off"], cursor), Bg);
  EXPECT_EQ(CellColour(shots_["again"], cursor), lit);
  EXPECT_EQ(CellColour(shots_["on"], cursor + 1), Bg);
}

TEST_F(LineEditorTest, CursorIsTwoCellsOverATwoByteCharacter) {
  Edit(J("가"), "Home shot:cursor Esc");
  hantext::SetTextColours(Fg, Bg);
  hantext::FillCell(Row * 16, Column, 1, 3);
  const std::vector<std::uint8_t> drawn = Screen();
  std::copy(shots_["cursor"].begin(), shots_["cursor"].end(), display::MutablePixels());
  EXPECT_EQ(Screen(), drawn);
}

TEST_F(LineEditorTest, LeavesTheTextStateAsDescribed) {
  hantext::SetTextEffects("B");
  hantext::SetSingleByteMode(1);
  Edit(J("가"), "Right Esc");
  EXPECT_EQ(hantext::GetTextX(), Column * 8);
  EXPECT_EQ(hantext::GetTextY(), Row * 16);
  // Keep-position is off again, Opaque stays on: printing moves down a line
  // and paints the background of a blank.
  hantext::SetTextPosition(400, 0);
  hantext::SetTextColours(Fg, Bg);
  hantext::PrintText(" ");
  EXPECT_EQ(hantext::GetTextY(), 416);
  EXPECT_EQ(display::GetPixel(4, 408), Bg);
}

}  // namespace
