// SPDX-License-Identifier: GPL-2.0-or-later
// A game nobody has mapped, mapped and edited with the editor alone: the
// README's walk-through (docs/screenshots/mapping.sh and mapping.keys) run
// through the replay harness over the five saves of tests/data/unmapped, in
// which the gold rises, the health falls, the hero's name changes and a
// potion is bought, each with a decoy that changes too. A first definition
// from the folder chooser, four narrowings with the finder, three entries
// added, three values edited and saved; then every byte of the game's
// folder is compared with what each step must have written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "display/colours.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "hantext/utf8.h"
#include "screen_check.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The places-left line of the finder.
bool CountIs(long count) {
  std::string text = J("남은 곳 : ") + std::to_string(count);
  text.resize(62, ' ');
  return ShowsText(10, 9, Yellow, Blue, text);
}

// The finder's listed place on row `row`.
bool Lists(int row, const std::string& utf8) { return ShowsText(32, row, White, Blue, J(utf8)); }

TEST(Mapping, AnUnmappedGameIsMappedAndEditedWithTheEditorAlone) {
  GameDir scratch;
  const std::string home = scratch.Path() + "/home", shots = scratch.Path() + "/map-shots";
  const std::string game = home + "/games/은하 모험";
  const std::string command = std::string("sh " ZARN_SOURCE_DIR "/docs/screenshots/mapping.sh ") + ZARN_BINARY_DIR +
                              "/app/zarnedit-replay '" + home + "' '" + shots + "' --raw > '" + scratch.Path() +
                              "/out.txt' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << scratch.Read("out.txt");
  std::map<std::string, Screen> shot;
  for (const auto& file : fs::directory_iterator(shots)) {
    if (file.path().extension() != ".raw") continue;
    const std::string bytes = Slurp(file.path());
    shot[file.path().stem()] = Screen(bytes.begin(), bytes.end());
  }

  // The chooser offers the first definition; QUEST.SAV is marked as slot 1.
  Show(shot.at("map-offer"));
  EXPECT_TRUE(ShowsText(5, 9, White, Blue, J(" * 새 정의 만들기 (ZARN.CFG가 없는 폴더)")));
  Show(shot.at("map-slots"));
  EXPECT_TRUE(ShowsText(5, 10, White, Blue, " [ 1] QUEST.SAV"));
  EXPECT_TRUE(ShowsText(11, 7, White, Blue, J("은하 모험")));
  // Gold: 120 at four places, the play time's among them; "increased" keeps
  // both, 260 leaves the gold.
  Show(shot.at("map-gold-seen"));
  EXPECT_TRUE(CountIs(4));
  EXPECT_TRUE(Lists(16, "위치 33  1바이트  = 120"));
  Show(shot.at("map-gold-up"));
  EXPECT_TRUE(CountIs(4));
  EXPECT_TRUE(Lists(16, "위치 33  1바이트  = 150"));
  Show(shot.at("map-gold-found"));
  EXPECT_TRUE(CountIs(1));
  EXPECT_TRUE(Lists(14, "위치 17  2바이트  = 260"));
  // Health: afresh from every place, 150; "decreased" leaves it and the
  // torch's fuel, which falls too.
  Show(shot.at("map-health-down"));
  EXPECT_TRUE(CountIs(2));
  EXPECT_TRUE(Lists(14, "위치 65  1바이트  = 120"));
  EXPECT_TRUE(Lists(15, "위치 66  1바이트  = 140"));
  // The name, typed in Hangul: the pet named after the hero changed too,
  // to another name.
  Show(shot.at("map-name-found"));
  EXPECT_TRUE(CountIs(1));
  EXPECT_TRUE(Lists(14, "위치 81  글자 4  [한별]"));
  Show(shot.at("map-saved"));
  EXPECT_TRUE(ShowsText(4, 7, White, Green, J("금화") + std::string(26, ' ')));
  EXPECT_TRUE(ShowsText(4, 8, White, Green, J("체력") + std::string(26, ' ')));

  // The definition at each step: first, then with one, two and three entries;
  // each earlier one kept as its backup.
  const std::string saves = ZARN_SOURCE_DIR "/tests/data/unmapped/";
  std::vector<std::string> definition = {
      editor::FirstDefinition(editor::FirstTextsTitled(J("은하 모험"), hantext::Utf8ToJohab), {"QUEST.SAV"})};
  for (const editor::NewEntry& entry : {editor::NewEntry{J("금화"), 17, 32767, editor::KindNumber},
                                        editor::NewEntry{J("체력"), 65, 255, editor::KindNumber},
                                        editor::NewEntry{J("이름"), 81, 8, editor::KindString}}) {
    definition.push_back(editor::WithEntry(definition.back(), entry));
  }
  // The last save with the three values edited: gold 9999, health 255, the
  // name 아라 padded with zero bytes.
  std::string edited = Slurp(saves + "QUEST5.SAV");
  edited.replace(16, 2, "\x0F\x27");
  edited[64] = '\xFF';
  edited.replace(80, 8, J("아라") + std::string(4, '\0'));
  const std::map<std::string, std::string> want = {
      {"GALAXY.EXE", Slurp(saves + "GALAXY.EXE")},
      {"QUEST.SAV", edited},
      {"QUEST.SAV.bak", Slurp(saves + "QUEST5.SAV")},
      {"ZARN.CFG", definition[3]},
      {"ZARN.CFG.bak", definition[0]},
      {"ZARN.CFG.~1~", definition[1]},
      {"ZARN.CFG.~2~", definition[2]},
  };
  std::map<std::string, std::string> got;
  for (const auto& file : fs::directory_iterator(game)) got[file.path().filename()] = Slurp(file.path());
  for (const auto& [name, bytes] : want) {
    ASSERT_TRUE(got.contains(name)) << name;
    EXPECT_EQ(got.at(name), bytes) << name;
  }
  EXPECT_EQ(got.size(), want.size());
}

}  // namespace
}  // namespace screens
