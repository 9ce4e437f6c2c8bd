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
// into Johab): how to find a value with the editor's finder (F3 in the
// entry list) and keep it as an entry. They show once the definition has an
// entry; the footer names the keys before.
inline constexpr const char* FinderHelpLines[] = {
    "값 찾기 (F3, 항목 목록에서):",
    " 1. 게임에서 값을 보고 세이브한 뒤, F3에서 그 값을 넣습니다.",
    "    값을 모르면 \"모름\"을 고릅니다.",
    " 2. 게임으로 돌아가 값을 바꾸고 다시 세이브합니다.",
    " 3. F3에서 새 값을 넣거나 늘었음/줄었음/그대로/바뀜을 고르면",
    "    남은 곳이 줄어듭니다.",
    " 4. 몇 곳만 남으면 하나를 골라 Enter: 이름과 최대 값을 넣으면",
    "    항목이 정의에 더해집니다.",
    "",
    "후보는 다음 실행까지 남아 있습니다.",
    "END",
};

// The other texts of a first definition, in UTF-8.
inline constexpr const char* FirstFooterText = "F3 값 찾기   F1 도움말 (항목이 생긴 뒤)";
inline constexpr const char* FirstNoSaveText = "세이브 화일이 없습니다. 아무 키나 누르세요.";

// The texts of a first definition, in Johab.
struct FirstTexts {
  std::string title, footer, nosave;
  std::vector<std::string> help;  // at most 100 lines of 70 bytes
};

// The texts of a first definition titled `title` (Johab): the constants
// above, each turned into Johab by `toJohab` (the caller's converter).
using ToJohabConverter = std::string (*)(std::string_view utf8);
FirstTexts FirstTextsTitled(std::string title, ToJohabConverter toJohab);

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
