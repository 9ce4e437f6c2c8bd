// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A first definition made on the screen, for a folder of a game that nobody
// has mapped: the player marks which of its files are the save slots and
// gives the game a title; the editor writes ZARN.CFG with the slots, no
// entries yet and help lines about finding values.
#include <string>
#include <vector>

namespace editor {

// The files of a folder that the screen offers as save slots: regular
// files, not hidden, whose names a definition can hold (no CR or LF);
// `names` in the folder's listing.
std::vector<std::string> SlotCandidates(const std::vector<std::string>& names);

// Whether the folder seems to hold a game's saves: one of the first 100 of
// `files` (SlotCandidates) holds, in its first 512 bytes, a control byte
// that no text file has (a game's save is data; notes and documents are
// text). The chooser offers a first definition only then.
bool HoldsData(const std::string& folder, const std::vector<std::string>& files);

// The screen "새 정의 만들기" on the folder `folder` (its regular files in
// `files`, as SlotCandidates gives them): Up, Down, Home, End, PageUp and
// PageDown move the highlight, Space marks or unmarks the highlighted file
// (marked files become slots 1, 2, ... in the order they were marked, at
// most ten), Tab edits the title (the folder's name to begin with; a field
// with the Hangul input method), Enter writes the definition, Esc goes back.
// Returns the path of the ZARN.CFG written, or "" after Esc; a definition
// that cannot be written is said on the status line (and why on standard
// error), and the screen stays.
std::string MakeNewDefinition(const std::string& folder, const std::vector<std::string>& files);

}  // namespace editor
