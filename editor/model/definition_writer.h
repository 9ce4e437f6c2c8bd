// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Definitions that the program writes itself: a first one for a game that
// has none (the save files as slots, no entries yet, help lines about the
// finder), and an entry added to one. Both are laid out as zarn make lays a
// definition out (every field on a line of its own, CR LF), so that the one
// loader reads them and zarn unmake turns them back into a source.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// The help lines of a first definition, in UTF-8 (the callers turn them
// into Johab): how to find a value with zarn find and keep it. They show
// once the definition has an entry; the footer says where to start before.
inline constexpr const char* FinderHelpLines[] = {
    "이 정의는 아직 항목이 없습니다.",
    "",
    "값 찾기 (터미널에서, 게임 폴더에서):",
    " 1. 게임에서 값을 보고 세이브한 뒤:",
    "    zarn find --state gold.st SAVE=VALUE",
    "    값을 모르면: zarn find --state gold.st --unknown SAVE",
    " 2. 게임으로 돌아가 값을 바꾸고 다시 세이브한 뒤:",
    "    zarn find --state gold.st SAVE=VALUE (또는 --increased SAVE 등)",
    " 3. 후보가 몇 개 남으면 zarn 이 보여 주는 entry: 줄을 원본에",
    "    더하고 zarn make 로 ZARN.CFG 를 다시 만듭니다.",
    "    (원본은 zarn unmake ZARN.CFG 로 얻습니다.)",
    "END",
};

// The other texts of a first definition, in UTF-8.
inline constexpr const char* FirstFooterText = "값 찾기: zarn find --state FILE --unknown SAVE (man zarn)";
inline constexpr const char* FirstNoSaveText = "세이브 화일이 없습니다. 아무 키나 누르세요.";

// The texts of a first definition, in Johab.
struct FirstTexts {
  std::string title, footer, nosave;
  std::vector<std::string> help;  // at most 100 lines of 70 bytes
};

// A first definition in Johab: the texts, `saves` as slots 1, 2, ... (at
// most 10) and no entries.
std::string FirstDefinition(const FirstTexts& texts, const std::vector<std::string>& saves);

struct NewEntry {
  std::string name;  // Johab, at most 30 bytes
  std::int32_t pos = 0;
  std::int32_t max = 0;
  std::int16_t kind = 0;
};

// `definition` with `entry` in its first unused entry record, every other
// byte kept. Throws std::invalid_argument (in English) when the definition
// is not laid out with every field on a line of its own, or already has 100
// entries.
std::string WithEntry(std::string_view definition, const NewEntry& entry);

}  // namespace editor
