// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game folder: the folder that holds the definition file, and inside it
// every file the definition names. Names are looked up as DOS looks them up
// ('\' and '/' both separate folders, letters match in either case when no
// name matches exactly) and never lead out of the folder: absolute names, a
// ".." above the folder and symlinks whose target lies outside are refused,
// and only regular files count. Nothing is opened through a path the system
// resolves by itself: every step is taken from an open folder with
// O_NOFOLLOW, so a name swapped for a symlink meanwhile is not followed.
#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

// The definition file's name in a game folder.
inline constexpr const char* DefinitionName = "ZARN.CFG";
// A definition larger than this is refused before it is read.
inline constexpr std::int64_t DefinitionSizeLimit = 4 * 1024 * 1024;

// Chooses the game folder from `path`: a folder, or a file in one, which is
// then read as the definition file in place of ZARN.CFG. A path that ends in
// a definition name (IsDefinitionName) that is not there as spelt names its
// folder's definition, looked up in any case. An empty path goes back to the
// default: the current folder, whichever it is at each lookup. Returns an
// empty string on success; otherwise the reason in English (for standard
// error), and the previous choice stays.
std::string UseGameFolder(const std::string& path);

// The GAME of a command line (zarnedit, zarn): as UseGameFolder, but a file
// must be named as a definition, for any other file would be read as one and
// fail in ways that point nowhere near the mistake; an empty GAME is refused.
std::string UseGameArgument(const std::string& game);

// Whether a file name is that of a definition file: ZARN.CFG in any mix of
// upper and lower case, as DOS names match.
bool IsDefinitionName(std::string_view name);

// The game folder as it was given ("." by default), for messages.
const std::string& GameFolderName();
// The game folder's absolute path, symlinks resolved ("" when it has none).
std::string GameFolderPath();

enum class Found { Yes, Missing, Refused };

struct Lookup {
  Found found = Found::Missing;
  // For Found::Yes: the file as found, relative to the game folder, with its
  // folders joined by '/' and each name spelt as on disk.
  std::string path;
  // For Found::Missing and Found::Refused: why, in English.
  std::string reason;
};

// Looks a file name from the definition up inside the game folder. Several
// names that differ only in case: the exact one wins, otherwise the first in
// byte order, and standard error says so once per name.
Lookup LookUp(const std::string& name);

// LookUp for a save file: the definition file itself is refused, as it is
// only ever read. Where a folder and a file differ only in case, the file
// is found (standard error says so once).
Lookup LookUpSave(const std::string& name);

// True unless LookUpSave finds a regular file. For a refused name, standard
// error says once why.
bool FileMissing(const std::string& name);

// The definition file of the game folder: ZARN.CFG looked up as above, or the
// file UseGameFolder was given. A file found stays open for the
// ReadDefinition that follows, which then neither looks it up nor opens it
// again.
bool DefinitionMissing();
// Its whole content. Failure 53 when it is missing, DefinitionTooLarge when
// it is larger than DefinitionSizeLimit (the message names the file and its
// size), before a byte of it is read.
std::string ReadDefinition();

}  // namespace storage
