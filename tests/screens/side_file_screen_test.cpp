// SPDX-License-Identifier: GPL-2.0-or-later
// The editor with a side file, through the replay harness: the second demo
// game edited end to end (a signed number refused past its end, a flag, a
// record's value, saved with both checksums right and nothing else
// changed), a list of more than 100 rows, and a refused side file that is
// said once and never saved from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/colours.h"
#include "editor/model/checksum.h"
#include "screen_check.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

const std::string VoyageDir = std::string(ZARN_BINARY_DIR) + "/examples/voyage/game";

class SideFileScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(VoyageDir, game_.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  GameDir game_;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A save of the demo with both its checksums worked out again: XOR-8 over
// 33..128 at 32, CRC-16/ARC over 1..254 at 255, highest byte first.
std::string WithChecksums(std::string save) {
  char x = 0;
  for (int k = 32; k < 128; ++k) x = static_cast<char>(x ^ save[static_cast<std::size_t>(k)]);
  save[31] = x;
  const std::uint32_t crc =
      editor::ComputeChecksum(*editor::FindChecksum("CRC-16/ARC"), std::string_view(save).substr(0, 254));
  save[254] = static_cast<char>(crc >> 8);
  save[255] = static_cast<char>(crc & 0xFF);
  return save;
}

// The kind label stands after "항목 [tag]의 형태 : " (24 bytes from column 39).
constexpr int KindColumn = 63;

TEST_F(SideFileScreens, VoyageIsEditedEndToEnd) {
  const std::string before = game_.Read("VOYAGE1.SAV");
  // 평판 (row 4): -1001 is refused with a beep and -1000 offered; 계절 (row
  // 9) goes from 가을 to 겨울 with Space; 동료 6 충성도 (row 40, reached by
  // going up from the first row past the last, on list row 21) becomes -7.
  const RunResult run = RunReplay(game_,
                                  "Enter Down Down Down shot:fame Enter Backspace Backspace Backspace Backspace "
                                  "\"-1001\" Enter shot:offered Enter Down Down Down Down Down shot:season Space "
                                  "shot:winter Up Up Up Up Up Up Up Up Up Up shot:last Enter Backspace Backspace "
                                  "Backspace Backspace \"-7\" Enter shot:loyal \"s\" Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.err, "beep"), 1u) << run.err;

  Show(run.shots.at("fame"));
  EXPECT_TRUE(ShowsText(KindColumn, 8, White, Brown, J("부호 있는 수")));
  EXPECT_TRUE(ShowsText(66, 9, White, Brown, "-1000..1000"));
  Show(run.shots.at("offered"));
  EXPECT_TRUE(ShowsText(39, 14, White, Black, "-1000"));
  Show(run.shots.at("season"));
  EXPECT_TRUE(ShowsText(KindColumn, 8, White, Brown, J("플래그")));
  EXPECT_TRUE(ShowsText(66, 10, Yellow, Brown, J("가을")));
  Show(run.shots.at("winter"));
  EXPECT_TRUE(ShowsText(66, 10, Yellow, Brown, J("겨울")));
  Show(run.shots.at("last"));
  EXPECT_TRUE(ShowsText(4, 21, White, LightBlue, J("동료 6 충성도")));
  EXPECT_TRUE(ShowsText(39, 12, White, Brown, J("기록 6/6")));
  Show(run.shots.at("loyal"));
  EXPECT_TRUE(ShowsText(65, 10, Yellow, Brown, "-7"));

  const std::string after = game_.Read("VOYAGE1.SAV");
  ASSERT_EQ(after.size(), before.size());
  std::string want = before;
  want.replace(24, 2, std::string("\x18\xFC", 2));
  want[28] = static_cast<char>((before[28] & ~0x30) | 0x30);
  want[32 + 5 * 16 + 12] = static_cast<char>(-7);
  EXPECT_EQ(after, WithChecksums(want));
}

// Ctrl+Z and Ctrl+Y over rows of the side file: a signed number (평판, row
// 4, to -5), a flag sharing its byte (계절, row 9, to 겨울) and a record's
// row (동료 6 충성도, row 40, to -7), taken back and made again, then saved.
TEST_F(SideFileScreens, UndoAndRedoCoverTheSideFilesRows) {
  const std::string before = game_.Read("VOYAGE1.SAV");
  const std::string edits =
      "Enter Down Down Down Enter Backspace Backspace Backspace Backspace \"-5\" Enter Down Down Down Down Down "
      "Space Up Up Up Up Up Up Up Up Up Up Enter Backspace Backspace Backspace Backspace \"-7\" Enter ";
  struct Case {
    const char* what;
    std::string keys;
    bool fame, season, loyal;  // which edits the saved file holds
    int beeps;
  };
  const Case cases[] = {
      {"the three edits", edits, true, true, true, 0},
      {"the last taken back", edits + "Ctrl+Z ", true, true, false, 0},
      {"two taken back", edits + "Ctrl+Z Ctrl+Z ", true, false, false, 0},
      {"all taken back", edits + "Ctrl+Z Ctrl+Z Ctrl+Z ", false, false, false, 0},
      {"all taken back and made again", edits + "Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Y Ctrl+Y Ctrl+Y ", true, true, true, 0},
      {"two made again, one more beeps", edits + "Ctrl+Z Ctrl+Z Ctrl+Y Ctrl+Y Ctrl+Y ", true, true, true, 1},
      {"a new edit drops what was taken back", edits + "Ctrl+Z Ctrl+Z Space Ctrl+Y ", true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_.Write("VOYAGE1.SAV", before);
    const RunResult run = RunReplay(game_, c.keys + "\"s\" Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, "beep"), static_cast<std::size_t>(c.beeps)) << run.err;
    std::string want = before;
    if (c.fame) want.replace(24, 2, std::string("\xFB\xFF", 2));
    if (c.season) want[28] = static_cast<char>(before[28] | 0x30);
    if (c.loyal) want[32 + 5 * 16 + 12] = static_cast<char>(-7);
    EXPECT_EQ(game_.Read("VOYAGE1.SAV"), WithChecksums(want));
  }
}

// Enter on 계절 (row 9, bits 4-5 of byte 29, 가을 in the first save) opens
// its choices in the item picker's window with the cursor on 가을; Enter
// takes the choice under the cursor, Esc leaves the flag as it was. A one-bit
// flag (지도 얻음, row 7) still turns on and off with Enter.
TEST_F(SideFileScreens, ChoicesOfAFlagArePickedFromAList) {
  const std::string before = game_.Read("VOYAGE1.SAV");
  ASSERT_EQ((before[28] >> 4) & 3, 2);
  const std::string toSeason = "Enter Down Down Down Down Down Down Down Down ";
  struct Case {
    const char* what;
    std::string keys;
    int season;  // the value saved in bits 4-5
  };
  const Case cases[] = {
      {"Enter on the current choice", "Enter Enter ", 2},
      {"Down to 겨울", "Enter Down Enter ", 3},
      {"Down past the last wraps to 봄", "Enter Down Down Enter ", 0},
      {"Up to 여름", "Enter Up Enter ", 1},
      {"Esc leaves it", "Enter Down Esc ", 2},
      {"Space still moves to the next", "Space ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_.Write("VOYAGE1.SAV", before);
    const RunResult run = RunReplay(game_, toSeason + c.keys + "\"s\" Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string want = before;
    want[28] = static_cast<char>((before[28] & ~0x30) | (c.season << 4));
    EXPECT_EQ(game_.Read("VOYAGE1.SAV"), WithChecksums(want));
  }

  game_.Write("VOYAGE1.SAV", before);
  const RunResult run = RunReplay(game_, toSeason +
                                             "Enter shot:list Down shot:winter Esc shot:closed Up Up "
                                             "Enter shot:map Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string seasons[] = {J("봄"), J("여름"), J("가을"), J("겨울")};
  Show(run.shots.at("list"));
  EXPECT_TRUE(ShowsText(9, 10, White, Green, J("              커서 이동키를 움직여 선택하세요")));
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(ShowsText(10, 12 + k, Yellow, k == 2 ? LightBlue : DarkGrey, seasons[k])) << k;
  }
  EXPECT_TRUE(ShowsText(41, 12, Yellow, DarkGrey, J("값 : 2")));
  EXPECT_TRUE(ShowsText(41, 13, Yellow, DarkGrey, J("비트 : 4-5")));
  Show(run.shots.at("winter"));
  EXPECT_TRUE(ShowsText(10, 14, Yellow, DarkGrey, seasons[2]));
  EXPECT_TRUE(ShowsText(10, 15, Yellow, LightBlue, seasons[3]));
  EXPECT_TRUE(ShowsText(41, 12, Yellow, DarkGrey, J("값 : 3")));
  Show(run.shots.at("closed"));
  EXPECT_TRUE(ShowsText(66, 10, Yellow, Brown, seasons[2]));
  EXPECT_FALSE(ShowsText(9, 10, White, Green, J("              커서 이동키를 움직여 선택하세요")));
  Show(run.shots.at("map"));
  EXPECT_TRUE(ShowsText(4, 13, White, LightBlue, J("지도 얻음")));
  EXPECT_TRUE(ShowsText(66, 10, Yellow, Brown, J((before[28] & 1) != 0 ? "꺼짐" : "켜짐")));
  EXPECT_FALSE(ShowsText(9, 10, White, Green, J("              커서 이동키를 움직여 선택하세요")));
}

TEST_F(SideFileScreens, RecordsListMoreThanAHundredRows) {
  game_.Definition(DefinitionSource({"entry: 이름 | 1 | 4 | 1", "entry: 힘 | 5 | 255 | 0"}));
  game_.Write("ZARN.EXT", "record 1-2 count=60 stride=5 name=용사\n");
  game_.Write("DATA1.SAV", std::string(300, '\x07'));
  const RunResult run = RunReplay(game_, "Enter Up shot:last \"s\" Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("last"));
  EXPECT_TRUE(ShowsText(4, 22, White, LightBlue, J("용사 60 힘")));
  EXPECT_TRUE(ShowsText(39, 12, White, Brown, J("기록 60/60")));
  EXPECT_TRUE(ShowsText(4, 7, White, Green, J("용사 53 이름")));
  EXPECT_EQ(game_.Read("DATA1.SAV"), std::string(300, '\x07'));
}

TEST_F(SideFileScreens, RefusedSideFileIsSaidOnceAndNeverSaved) {
  game_.Write("ZARN.EXT", "number 2 big width=4\nnumber 99\n");
  const std::string before = game_.Read("VOYAGE1.SAV");
  const RunResult run = RunReplay(game_, "Enter shot:popup Esc Enter Enter \"9\" Enter \"s\" Esc \"p\" Enter Esc Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.err, "ZARN.EXT line 2: there is no entry 99"), 1u) << run.err;
  Show(run.shots.at("popup"));
  const std::string said = J("ZARN.EXT 를 쓸 수 없어 ZARN.CFG 의 항목만 보이고, 저장하지 않습니다.");
  EXPECT_TRUE(BoxIs(40, 242, 600, 250, Red));
  EXPECT_TRUE(ShowsGlyphs(8 * ((80 - static_cast<int>(said.size())) / 2 - 1), 224, Yellow, said));
  EXPECT_EQ(game_.Read("VOYAGE1.SAV"), before);
}

}  // namespace
}  // namespace screens
