// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game model's global tables: the definition as loaded and the values of
// the chosen save file. Tables are indexed from 1; an index outside the
// bounds is failure 9.
#include <cstdint>
#include <string>

#include "core/tables.h"
#include "storage/save_file.h"

namespace editor {

using core::BoundedTable;
using core::BoundedTable2;
using core::FixedString;

inline constexpr int MaxEntries = 100;
inline constexpr int MaxItems = 256;
inline constexpr int MaxHelpLines = 100;
inline constexpr int SaveSlots = 10;

// The kinds of entry.
inline constexpr int KindNumber = 0;
inline constexpr int KindString = 1;
inline constexpr int KindReference = 2;  // listed only: never read, written or edited
inline constexpr int KindItem = 3;

// Entries.
extern BoundedTable<FixedString<30>, 1, MaxEntries> EntryName;
extern BoundedTable<std::int32_t, 1, MaxEntries> EntryPos;
extern BoundedTable<std::int32_t, 1, MaxEntries> EntryMax;
extern BoundedTable<std::int16_t, 1, MaxEntries> EntryKind;

// Values: each entry's value lives in exactly one of these, chosen by its
// kind and, for a number, by the width its maximum implies.
extern BoundedTable<FixedString<1>, 1, MaxEntries> ValueByte;
extern BoundedTable<std::int16_t, 1, MaxEntries> ValueWord;
extern BoundedTable<std::int32_t, 1, MaxEntries> ValueLong;
extern BoundedTable<std::string, 1, MaxEntries> ValueText;
extern BoundedTable<FixedString<1>, 1, MaxEntries> ValueItem;

// Items.
extern BoundedTable<FixedString<30>, 1, MaxItems> ItemName;
extern BoundedTable<std::int16_t, 1, MaxItems> ItemCode;
extern BoundedTable2<FixedString<30>, 1, MaxItems, 1, 4> ItemDesc;

// Other tables.
extern BoundedTable<FixedString<70>, 1, MaxHelpLines> HelpLine;
extern BoundedTable<std::string, 1, SaveSlots> SaveName;
extern BoundedTable<FixedString<1>, 1, 10> LongMaxDigits;

// Scalars.
extern FixedString<41> HeaderLine1;
extern std::string GameTitle;
extern FixedString<70> FooterLine;
extern std::string NoSaveText;
extern std::int16_t EntryCount;
extern std::int16_t HelpLineCount;
extern std::int16_t ItemCount;

// The save file the value tables were last read from (slot 0: none yet) and
// what it was then, so that a save can tell whether it changed meanwhile.
extern int ReadSlot;
extern storage::FileVersion ReadVersion;

// Gives every table and scalar its start value (numbers 0, strings empty,
// fixed-width strings blank).
void CreateGlobalTables();

// Puts back what saves cut short by a crash or a kill left beside the save
// files of every slot, saying so on standard error. Only what may save
// runs it (the editor and the tools that read saves to write or report
// them), so that a read-only look writes nothing.
void RecoverSaves();

}  // namespace editor
