// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Helpers for screen tests: a scratch game directory with a definition and
// save files, runs of the editor (through zarnedit-replay, or in this process
// on the headless backend) that keep their screenshots, and checks of what a
// screenshot shows.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace screens {

using Screen = std::vector<std::uint8_t>;

// Korean test text in UTF-8 as the Johab bytes the program uses.
std::string J(std::string_view utf8);

// A definition source for zarn make: fixed header lines, the ten save
// names DATA1.SAV .. DATA10.SAV, the given entry lines ("entry: ..."), and
// `extra` lines (items, help) after them.
std::string DefinitionSource(const std::vector<std::string>& entryLines, const std::string& extra = "");
// `count` one-byte numeric entries named "Entry 01", "Entry 02", ... at
// positions 1, 2, ...
std::vector<std::string> NumberedEntries(int count);
std::string EntryNameOf(int i);

class GameDir {
 public:
  GameDir();
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::string& Path() const { return path_; }
  // Writes ZARN.CFG from a definition source (zarn make).
  void Definition(const std::string& source) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;
  std::string out;  // text-mode output
  std::string err;  // beeps and failure details
  std::map<std::string, Screen> shots;
  std::map<std::string, std::string> titles;  // in-process runs only: the window title at each shot
  bool graphicsAtEnd = false;                 // in-process runs only: the mode the program left
};

// What a replay run adds to its command line, as shell words.
struct ReplayArguments {
  std::string options;      // before the script
  std::string game;         // after it: the GAME argument
  std::string environment;  // variable settings before the command
  std::string folder;       // where it runs; the game directory when empty
};

// Runs zarnedit-replay --raw in the game directory with the script.
RunResult RunReplay(const GameDir& game, const std::string& script, const ReplayArguments& arguments = {});

// Runs the whole program in this process on the headless backend, in the
// game directory. A script step shot:NAME keeps the screen under NAME, and
// calls `hook`(NAME) first, so a test can change files or tables at that
// point.
RunResult RunInProcess(const GameDir& game, const std::string& script,
                       const std::function<void(const std::string&)>& hook = {});

// Runs `body` on the headless backend with the script, in graphics mode with
// the text library's start-up state; returns the screens of its shot steps
// and "end" for the screen when `body` returned or ended the program.
// `hook`, when given, is called with each shot's name before it is taken.
std::map<std::string, Screen> RunScreen(const std::string& script, const std::function<void()>& body,
                                        const std::function<void(const std::string&)>& hook = {});

// Puts a screenshot onto the display surface for the checks below.
void Show(const Screen& screen);
Screen Current();

int Pixel(int x, int y);
// True when every pixel of the box (corners included) has the colour.
bool BoxIs(int x1, int y1, int x2, int y2, int colour);
// True when the cells from (c, r) hold exactly `text` in fg on bg: printing
// it there again with the opaque background changes no pixel.
bool ShowsText(int c, int r, int fg, int bg, std::string_view text);
// True when every glyph pixel of `text` printed at pixel (x, y) already has
// colour fg (text drawn without background).
bool ShowsGlyphs(int x, int y, int fg, std::string_view text);

}  // namespace screens
