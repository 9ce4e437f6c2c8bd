// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/program.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "tools/definition_source/make.h"
#include "widgets/panels.h"

namespace screens {
namespace fs = std::filesystem;

namespace {

// Reads byte for byte, since saves and raw screenshots may hold any value. A file that cannot be
// opened throws, so a missing output is not taken for an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error(path + ": cannot write");
}

// Works in another directory for the lifetime of the object.
class WorkingDirectory {
 public:
  // before_ is initialised before the body changes directory, so it holds the folder to go back
  // to.
  explicit WorkingDirectory(const std::string& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// The shell takes everything between single quotes literally, so spaces are fine, but `s` must not
// hold a single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The screen the program had drawn, and the state it ran with, go away; the
// next run starts like a fresh process.
class HeadlessRun {
 public:
  HeadlessRun(const std::string& script, const std::function<void(const std::string&)>& onShot)
      : backend_(display::ParseScript(script, "test script"), onShot) {
    // The backend is registered by address, so this object has to outlive every drawing call made
    // through it.
    display::UseBackend(&backend_);
    hantext::ResetTextState();
  }
  ~HeadlessRun() {
    // Text mode is set while the backend is still installed. The pointer is cleared before the
    // member backend_ is destroyed, which happens after this body.
    display::SetTextMode();
    display::UseBackend(nullptr);
  }
  const std::string& Title() const { return backend_.Title(); }

 private:
  display::HeadlessBackend backend_;
};

}  // namespace

std::string J(std::string_view utf8) { return hantext::Utf8ToJohab(utf8); }

std::string EntryNameOf(int i) {
  const std::string digits = std::to_string(i);
  // Pads to two digits: 7 gives "Entry 07", 12 stays "Entry 12" and 100 stays "Entry 100". The
  // size test keeps the unsigned subtraction from wrapping for three digits or more.
  return "Entry " + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits;
}

std::vector<std::string> NumberedEntries(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    lines.push_back("entry: " + EntryNameOf(i) + " | " + std::to_string(i) + " | 255 | 0");
  }
  return lines;
}

std::string DefinitionSource(const std::vector<std::string>& entryLines, const std::string& extra) {
  std::string source =
      "header: test definition\n"
      "title: 시험용 게임\n"
      "footer: The footer line of the test game\n"
      "nosave: 세이브 화일이 없습니다.\n";
  for (int s = 1; s <= 10; ++s) source += "save: DATA" + std::to_string(s) + ".SAV\n";
  for (const std::string& line : entryLines) source += line + "\n";
  source += "help: 도움말 첫 줄\nhelp: END\n";
  return source + extra;
}

GameDir::GameDir() {
  char pattern[] = "/tmp/zarn-screens-XXXXXX";
  // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
  fs::create_directory(path_ + "/shots");
}

GameDir::~GameDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void GameDir::Definition(const std::string& source) const {
  Write("ZARN.CFG", definition_source::MakeDefinition(source, "test source"));
}

void GameDir::Write(const std::string& name, const std::string& bytes) const { WriteFile(path_ + "/" + name, bytes); }

std::string GameDir::Read(const std::string& name) const { return ReadFile(path_ + "/" + name); }

RunResult RunReplay(const GameDir& game, const std::string& script, const ReplayArguments& arguments) {
  const char* binaryDir = std::getenv("ZARN_BINARY_DIR");
  // The environment variable, when set, wins over the build directory compiled in.
  const std::string replay = std::string(binaryDir ? binaryDir : ZARN_BINARY_DIR) + "/app/zarnedit-replay";
  const std::string& dir = game.Path();
  const std::string shots = dir + "/shots";
  // Shots of an earlier run in the same directory go first, so the result holds only those of this
  // script.
  fs::remove_all(shots);
  fs::create_directory(shots);
  WriteFile(dir + "/script.txt", script);
  // Paths are quoted here, but options, environment and game go in as they are, so one string can
  // carry several shell words and the caller quotes what needs it. The script and output paths
  // start with the game directory's absolute path, so they hold after the cd.
  const std::string command = "cd " + Quote(arguments.folder.empty() ? dir : arguments.folder) + " && " +
                              arguments.environment + " " + Quote(replay) + " --raw --shots " + Quote(shots) + " " +
                              arguments.options + " " + Quote(dir + "/script.txt") + " " + arguments.game + " > " +
                              Quote(dir + "/out.txt") + " 2> " + Quote(dir + "/err.txt");
  const int status = std::system(command.c_str());
  RunResult run;
  // A normal exit gives its code, such as 64; a shell that was killed or could not be started
  // gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(dir + "/out.txt");
  run.err = ReadFile(dir + "/err.txt");
  for (const auto& shot : fs::directory_iterator(shots)) {
    if (shot.path().extension() != ".raw") continue;
    const std::string bytes = ReadFile(shot.path());
    run.shots[shot.path().stem()] = Screen(bytes.begin(), bytes.end());
  }
  return run;
}

RunResult RunInProcess(const GameDir& game, const std::string& script,
                       const std::function<void(const std::string&)>& hook) {
  RunResult run;
  const WorkingDirectory inGame(game.Path());
  // The callback names `headless` inside its own initialiser, which works because it is called
  // only once the script runs.
  HeadlessRun headless(script, [&](const std::string& name) {
    if (hook) hook(name);
    run.shots[name] = Current();
    run.titles[name] = headless.Title();
  });
  run.status = editor::RunProgram();
  // Read before `headless` is destroyed, since its destructor sets text mode.
  run.graphicsAtEnd = display::InGraphicsMode();
  return run;
}

std::map<std::string, Screen> RunScreen(const std::string& script, const std::function<void()>& body,
                                        const std::function<void(const std::string&)>& hook) {
  std::map<std::string, Screen> shots;
  HeadlessRun headless(script, [&](const std::string& name) {
    if (hook) hook(name);
    shots[name] = Current();
  });
  display::SetGraphicsMode();
  // ProgramEnd counts as an ordinary finish, so "end" is still taken; another exception leaves the
  // function without a result.
  try {
    body();
  } catch (const core::ProgramEnd&) {
  }
  shots["end"] = Current();
  return shots;
}

void Show(const Screen& screen) {
  // The copy below trusts this size, one byte per pixel.
  if (screen.size() != static_cast<std::size_t>(display::ScreenPixels)) {
    throw std::invalid_argument("a screenshot of " + std::to_string(screen.size()) + " pixels");
  }
  std::memcpy(display::MutablePixels(), screen.data(), screen.size());
}

Screen Current() { return Screen(display::Pixels(), display::Pixels() + display::ScreenPixels); }

int Pixel(int x, int y) { return display::GetPixel(x, y); }

bool BoxIs(int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (display::GetPixel(x, y) != colour) return false;
    }
  }
  return true;
}

namespace {

// Draws with `draw` and tells whether any pixel changed; the screen is put
// back as it was either way.
bool DrawingChangesNothing(const std::function<void()>& draw) {
  // Drawing what is already there leaves the pixels equal. Restoring the copy lets several checks
  // follow one Show.
  const Screen before = Current();
  draw();
  const bool same = Current() == before;
  Show(before);
  return same;
}

}  // namespace

bool ShowsText(int c, int r, int fg, int bg, std::string_view text) {
  return DrawingChangesNothing([&] {
    hantext::SetKeepPosition(0);
    hantext::SetOpaqueBackground(1);
    // PrintAt takes the row first, while this function takes the column first.
    widgets::PrintAt(r, c, fg, bg, text);
    hantext::SetOpaqueBackground(0);
  });
}

bool ShowsGlyphs(int x, int y, int fg, std::string_view text) {
  return DrawingChangesNothing([&] {
    hantext::SetKeepPosition(0);
    // Without the background only glyph pixels are drawn, so what lies between the strokes is not
    // compared, and a solid area in `fg` passes too.
    hantext::SetOpaqueBackground(0);
    hantext::SetTextColours(fg, 0);
    hantext::SetTextPosition(y, x);
    hantext::PrintText(text);
  });
}

}  // namespace screens
