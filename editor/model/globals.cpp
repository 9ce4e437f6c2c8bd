// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/globals.h"

#include <vector>

namespace editor {

// Defines the single shared copy of the game model: the loaded definition, the values of the
// chosen save file and the version of the file they came from. Tables of one group go together by
// index, so EntryName, EntryPos, EntryMax and EntryKind at i describe entry i. CreateGlobalTables
// resets it all, and RecoverSaves takes its file names from SaveName, so it needs a loaded
// definition.
BoundedTable<FixedString<30>, 1, MaxEntries> EntryName;
BoundedTable<std::int32_t, 1, MaxEntries> EntryPos;
BoundedTable<std::int32_t, 1, MaxEntries> EntryMax;
BoundedTable<std::int16_t, 1, MaxEntries> EntryKind;
BoundedTable<FixedString<1>, 1, MaxEntries> ValueByte;
BoundedTable<std::int16_t, 1, MaxEntries> ValueWord;
BoundedTable<std::int32_t, 1, MaxEntries> ValueLong;
BoundedTable<std::string, 1, MaxEntries> ValueText;
BoundedTable<FixedString<1>, 1, MaxEntries> ValueItem;
BoundedTable<FixedString<30>, 1, MaxItems> ItemName;
BoundedTable<std::int16_t, 1, MaxItems> ItemCode;
BoundedTable2<FixedString<30>, 1, MaxItems, 1, 4> ItemDesc;
BoundedTable<FixedString<70>, 1, MaxHelpLines> HelpLine;
BoundedTable<std::string, 1, SaveSlots> SaveName;
BoundedTable<FixedString<1>, 1, 10> LongMaxDigits;
FixedString<41> HeaderLine1;
std::string GameTitle;
FixedString<70> FooterLine;
std::string NoSaveText;
std::int16_t EntryCount = 0;
std::int16_t HelpLineCount = 0;
std::int16_t ItemCount = 0;

int ReadSlot = 0;
storage::FileVersion ReadVersion;

// A new table or scalar must be reset here too, or its contents outlive the definition they belong
// to.
void CreateGlobalTables() {
  EntryName.Clear();
  EntryPos.Clear();
  EntryMax.Clear();
  EntryKind.Clear();
  ValueByte.Clear();
  ValueWord.Clear();
  ValueLong.Clear();
  ValueText.Clear();
  ValueItem.Clear();
  ItemName.Clear();
  ItemCode.Clear();
  ItemDesc.Clear();
  HelpLine.Clear();
  SaveName.Clear();
  LongMaxDigits.Clear();
  HeaderLine1 = "";
  GameTitle.clear();
  FooterLine = "";
  NoSaveText.clear();
  EntryCount = 0;
  HelpLineCount = 0;
  ItemCount = 0;
  // Reset along with the values, which no longer come from any file.
  ReadSlot = 0;
  ReadVersion = {};
}

void RecoverSaves() {
  std::vector<std::string> names;
  // All ten slots are passed on, unused ones with whatever SaveName holds for them.
  for (int slot = 1; slot <= SaveSlots; ++slot) names.push_back(SaveName(slot));
  storage::RecoverInterruptedSaves(names);
}

}  // namespace editor
