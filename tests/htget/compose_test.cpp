// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <initializer_list>

#include "compose_fixture.h"

namespace htget_test {
namespace {

using htget::Composition;

std::string Composing() { return htget::SyllableUnderComposition() ? htget::EncodeSyllable().str() : ""; }

struct StrokeCase {
  const char* script;
  std::vector<std::string> handedOver;  // what ComposeKey returned, in order
  std::string composing;                // Johab of the composition, "" when empty
};

class StrokeTable : public ComposeTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTable, GivesSyllables) {
  const StrokeCase& c = GetParam();
  EXPECT_EQ(Run(c.script), c.handedOver);
  EXPECT_EQ(Composing(), c.composing);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, StrokeTable,
    ::testing::Values(
        // A final moves on to the next syllable, a compound final splits.
        StrokeCase{"\"gksk\"", {J("하")}, J("나")}, StrokeCase{"\"ekfrk\"", {J("달")}, J("가")},
        StrokeCase{"\"rkqtl\"", {J("갑")}, J("시")}, StrokeCase{"\"dkswk\"", {J("안")}, J("자")},
        StrokeCase{"\"tkfa\"", {}, J("삶")},
        // No compound final after a compound vowel.
        StrokeCase{"\"rhkfr\"", {J("괄")}, J("ㄱ")}, StrokeCase{"\"dnpfr\"", {J("웰")}, J("ㄱ")},
        StrokeCase{"\"rhkd\"", {}, J("광")},
        // Doubled initials, typed twice or with Shift.
        StrokeCase{"\"rr\"", {}, J("ㄲ")}, StrokeCase{"\"rR\"", {}, J("ㄲ")}, StrokeCase{"\"R\"", {}, J("ㄲ")},
        StrokeCase{"\"Rr\"", {J("ㄲ")}, J("ㄱ")}, StrokeCase{"\"ss\"", {J("ㄴ")}, J("ㄴ")},
        StrokeCase{"\"Rkr\"", {}, J("깍")},
        // ㄸ ㅃ ㅉ cannot close a syllable.
        StrokeCase{"\"gkE\"", {J("하")}, J("ㄸ")}, StrokeCase{"\"gkEk\"", {J("하")}, J("따")},
        StrokeCase{"\"dkQ\"", {J("아")}, J("ㅃ")},
        // ㅆ and ㄲ can.
        StrokeCase{"\"dlT\"", {}, J("있")},
        // Vowels: compounds, lone vowels, vowels that do not combine.
        StrokeCase{"\"hk\"", {}, J("ㅘ")}, StrokeCase{"\"kk\"", {J("ㅏ")}, J("ㅏ")},
        StrokeCase{"\"rkk\"", {J("가")}, J("ㅏ")}, StrokeCase{"\"dml\"", {}, J("의")},
        StrokeCase{"\"ksk\"", {J("ㅏ")}, J("나")},
        // Shift for ㅒ ㅖ.
        StrokeCase{"\"dO\" \"dP\"", {J("얘")}, J("예")},
        // Caps Lock plays no part: upper-case letters without Shift.
        StrokeCase{"CapsLock \"rk\"", {}, J("가")},
        // Keys that finish a syllable come back on the next call.
        StrokeCase{"\"gks\" Space", {J("한"), " "}, ""}, StrokeCase{"\"gks\" Enter", {J("한"), "\r"}, ""},
        StrokeCase{"\"gks\" Tab", {J("한"), "\t"}, ""}, StrokeCase{"\"gks\" Esc", {J("한"), "\x1b"}, ""},
        StrokeCase{"\"gks1\"", {J("한"), "1"}, ""}, StrokeCase{"\"gks\" Left", {J("한"), std::string("\0K", 2)}, ""},
        StrokeCase{"Space Left", {" ", std::string("\0K", 2)}, ""},
        // A high key other than 212 finishes the syllable and is lost.
        StrokeCase{"\"gk\" byte:200 \"1\"", {J("하"), "1"}, ""},
        // After a finished syllable, Backspace goes to the editor.
        StrokeCase{"\"gks\" Space Backspace", {J("한"), " ", "\b"}, ""},
        StrokeCase{"\"gks\" Enter Backspace", {J("한"), "\r", "\b"}, ""},
        StrokeCase{"\"gks\" Home Backspace", {J("한"), std::string("\0G", 2), "\b"}, ""},
        StrokeCase{"\"gks\" \".\" Backspace", {J("한"), ".", "\b"}, ""},
        // A doubled initial starts the history afresh.
        StrokeCase{"\"rr\" Backspace", {}, ""}, StrokeCase{"\"rr\" Backspace Backspace", {"\b"}, ""},
        // In the new syllable Backspace goes back to the lone consonant.
        StrokeCase{"\"gksk\" Backspace", {J("하")}, J("ㄴ")},
        StrokeCase{"\"gksk\" Backspace Backspace Backspace", {J("하"), "\b"}, ""},
        // 212 reads the next key; during composition it is dropped and
        // closes the syllable's history.
        StrokeCase{"byte:212 wait:5 byte:161", {"\xD4\xA1"}, ""},
        StrokeCase{"\"r\" byte:212 Backspace", {"\b"}, J("ㄱ")},
        StrokeCase{"\"r\" byte:212 Space", {J("ㄱ"), " "}, ""}));

TEST_F(ComposeTest, LoneVowelTakesAFinalAndHandsItOn) {
  Run("\"ks\"");
  EXPECT_EQ(htget::CurrentComposition(), (Composition{1, 3, 5}));
  EXPECT_EQ(Run("\"k\""), std::vector<std::string>{J("ㅏ")});
  EXPECT_EQ(Composing(), J("나"));
}

TEST_F(ComposeTest, LatinModePassesLettersUnchanged) {
  for (const std::int16_t mode : std::initializer_list<std::int16_t>{0, 1, -2}) {
    htget::SetInputMode(mode);
    EXPECT_EQ(Run("\"rK\" CapsLock \"a\""), (std::vector<std::string>{"r", "K", "A"}));
    EXPECT_FALSE(htget::SyllableUnderComposition());
  }
}

TEST_F(ComposeTest, EncodesAndDecodesJohab) {
  EXPECT_EQ(htget::EncodeSyllable(), "\x84\x41");
  htget::DecodeSyllable(J("닭"));
  EXPECT_EQ(htget::CurrentComposition(), (Composition{5, 3, 10}));
  EXPECT_EQ(htget::EncodeSyllable(), J("닭"));
  htget::DecodeSyllable(J("ㅢ"));
  EXPECT_EQ(htget::CurrentComposition(), (Composition{1, 28, 1}));
  htget::ResetComposition();
  EXPECT_EQ(htget::CurrentComposition(), htget::EmptyComposition);
}

TEST_F(ComposeTest, FinishedSyllableComesBeforeTheKeyWithoutAnotherPoll) {
  Keys("\"gks\" Space");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Compose(), "");
  EXPECT_EQ(Compose(), J("한"));
  const long polls = backend_->Polls();
  EXPECT_EQ(Compose(), " ");
  EXPECT_EQ(backend_->Polls(), polls);
}

TEST_F(ComposeTest, HistoryKeepsFiveEntriesAndRefillsWithBlanks) {
  for (const char* entry : {"a1", "a2", "a3", "a4", "a5", "a6"}) htget::PushHistory(entry);
  EXPECT_EQ(htget::HistoryTop(), "a6");
  for (const char* expected : {"a5", "a4", "a3", "a2", "  ", "  "}) {
    EXPECT_EQ(htget::PopHistory(), expected);
  }
}

TEST_F(ComposeTest, BackspaceTakesBackTheLongestSyllableStrokeByStroke) {
  Run("\"ekfr\"");
  ASSERT_EQ(Composing(), J("닭"));
  for (const char* expected : {"달", "다", "ㄷ"}) {
    EXPECT_EQ(Run("Backspace"), std::vector<std::string>{});
    EXPECT_EQ(Composing(), J(expected));
  }
  EXPECT_EQ(Run("Backspace"), std::vector<std::string>{});
  EXPECT_EQ(Composing(), "");
  EXPECT_EQ(Run("Backspace"), std::vector<std::string>{"\b"});
}

TEST_F(ComposeTest, BackspaceRedrawsTheShorterSyllableWithoutHighlight) {
  Run("\"gks\"");
  struct Step {
    std::string shown;
    std::string composing;
  };
  for (const Step& step : {Step{J("하"), J("하")}, Step{J("ㅎ"), J("ㅎ")}, Step{"  ", ""}}) {
    EXPECT_EQ(Run("Backspace"), std::vector<std::string>{});
    EXPECT_EQ(Composing(), step.composing);
    EXPECT_TRUE(CellsShow(4, step.shown));
  }
  EXPECT_EQ(Run("Backspace"), std::vector<std::string>{"\b"});
}

TEST_F(ComposeTest, DrawsTheSyllableHighlightedAndKeepsTheTextPosition) {
  hantext::SetTextPosition(100, 40);
  Run("\"gk\"");
  EXPECT_EQ(hantext::GetTextY(), 100);
  EXPECT_EQ(hantext::GetTextX(), 40);
  EXPECT_FALSE(CellsShow(4, J("하")));
  RemoveHighlight(4);
  EXPECT_TRUE(CellsShow(4, J("하")));
  // Nothing was drawn outside the two cells.
  EXPECT_EQ(Cells(6), std::vector<std::uint8_t>(256, 0));
  EXPECT_EQ(Cells(2), std::vector<std::uint8_t>(256, 0));
}

TEST_F(ComposeTest, HighKeyIsDrawnAsABlankUnderTheHighlight) {
  Run("\"gk\" byte:200");
  RemoveHighlight(4);
  EXPECT_TRUE(CellsShow(4, " "));
  EXPECT_FALSE(htget::SyllableUnderComposition());
}

TEST_F(ComposeTest, SymbolKeyWaitsForTheNextKey) {
  Keys("byte:212 wait:5 byte:161");
  EXPECT_EQ(Compose(), "\xD4\xA1");
  EXPECT_EQ(backend_->Polls(), 7);
  EXPECT_EQ(Run("Backspace"), std::vector<std::string>{"\b"});
}

TEST_F(ComposeTest, LettersNeedTwoFieldCellsAtTheCursor) {
  // Field of 4 cells from column 10: the last cell is 13.
  EXPECT_EQ(Run("\"gk1\"", 4, 13, 10), std::vector<std::string>{"1"});
  EXPECT_FALSE(htget::SyllableUnderComposition());
  EXPECT_EQ(Run("\"gk\"", 4, 12, 10), std::vector<std::string>{});
  EXPECT_EQ(Composing(), J("하"));
}

TEST_F(ComposeTest, SyllableThatCannotBeDrawnWaitsForTheNextOtherKey) {
  Run("\"gks\"", 4, 12, 10);
  Keys("\"k\"");
  EXPECT_EQ(Compose(4, 12, 10), J("하"));
  // The editor moved the cursor onto the last cell: 나 is kept, not shown.
  const auto before = Cells(13);
  const std::uint64_t frame = display::FrameVersion();
  EXPECT_EQ(Compose(4, 13, 10), "");
  EXPECT_EQ(display::FrameVersion(), frame);
  EXPECT_EQ(Composing(), J("나"));
  EXPECT_EQ(Run("\"r\" Space", 4, 13, 10), (std::vector<std::string>{J("나"), " "}));
  EXPECT_EQ(Cells(13), before);
}

TEST_F(ComposeTest, BackspaceOnASyllableThatCannotBeDrawnLeavesTheScreenAlone) {
  Run("\"gks\"", 4, 12, 10);
  Keys("\"k\"");
  EXPECT_EQ(Compose(4, 12, 10), J("하"));
  EXPECT_EQ(Compose(4, 13, 10), "");
  const std::uint64_t frame = display::FrameVersion();
  EXPECT_EQ(Run("Backspace", 4, 13, 10), std::vector<std::string>{});
  EXPECT_EQ(display::FrameVersion(), frame);
  EXPECT_FALSE(htget::SyllableUnderComposition());
}

}  // namespace
}  // namespace htget_test
