// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit-replay [OPTION]... SCRIPT [GAME]
// Runs the editor on the headless backend with the keys of SCRIPT (a file,
// or - for standard input), on the game in GAME or in the current folder.
// Exits as the editor does (0, 1, 2), or 3 when the script ran out while the
// editor waited for a key.
#include <getopt.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "app/start.h"
#include "core/standard_output.h"
#include "core/version.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/screenshot.h"
#include "display/script.h"
#include "editor/program.h"
#include "storage/folder_list.h"
#include "storage/game_folder.h"

namespace {

// Plays a script of keys into the editor without a window. The command line fills Options, the
// script's text is parsed into steps for a headless backend, and the editor takes its keys from
// there. Pictures come back through a callback that refers to the Options in Start, which
// therefore have to outlive the backend. Running out of keys arrives as an exception and ends in a
// last picture and status 3; other standard exceptions end in a message and the usage status.
constexpr const char* Usage = "usage: zarnedit-replay [--shots DIR] [--raw] [--desktop] SCRIPT [GAME]\n";

constexpr const char* Help =
    "Usage: zarnedit-replay [OPTION]... SCRIPT [GAME]\n"
    "Run zarnedit without a window on the keys of SCRIPT (a file, or - for\n"
    "standard input), on the game in GAME (its folder or its ZARN.CFG) or in the\n"
    "current folder; for tests and for pictures of the screen.\n"
    "\n"
    "SCRIPT holds key names (Enter, Esc, Up, Backspace, F1, Alt+B, ...), text\n"
    "to type in double quotes, byte:N, ext:N, wait:N for N polls without a key,\n"
    "and shot:NAME for a picture NAME.png of the screen.\n"
    "\n"
    "Options:\n"
    "  --shots DIR  write the pictures into DIR (default: the current folder)\n"
    "  --raw        also write each picture as NAME.raw, one byte per pixel\n"
    "  --desktop    run as when started without a terminal: messages of the text\n"
    "               screen are also shown on the graphics screen, and with no\n"
    "               GAME and no ZARN.CFG here the folder chooser starts in $HOME\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0, 1 and 2 as zarnedit; 3 when the script ran out while the\n"
    "editor waited for a key (a picture named final is written then); 64 for a\n"
    "wrong command line or a GAME that is no game folder.\n"
    "More in the manual page zarnedit-replay(1).\n";

// The defaults stand for options not given; `script` has none, as ParseOptions refuses a command
// line without it.
struct Options {
  std::string shots = ".";
  bool raw = false;
  bool desktop = false;
  std::string script;
  std::optional<std::string> game;
};

// What is wrong with the command line, then the usage, on standard error.
int UsageFailure(const std::string& what) {
  // Usage ends in its own newline, so the format adds none after it.
  std::fprintf(stderr, "zarnedit-replay: %s\n%s", what.c_str(), Usage);
  return app::UsageError;
}

// Parses the command line into `options`; returns -1 to go on, or the exit
// status.
int ParseOptions(int argc, char** argv, Options& options) {
  // Starts above the character codes, so these values stay clear of 'h', ':' and '?'.
  enum { Shots = 256, Raw, Desktop, Version };
  static const option longOptions[] = {
      {"shots", required_argument, nullptr, Shots}, {"raw", no_argument, nullptr, Raw},
      {"desktop", no_argument, nullptr, Desktop},   {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, Version},   {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (;;) {
    // With the colon in front, a missing value is returned as ':' and an unknown option as '?',
    // which falls to the default case.
    const int c = getopt_long(argc, argv, ":h", longOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case Shots:
        // Only noted here; the folder is tried after the loop, so of several --shots just the last
        // has to open.
        options.shots = optarg;
        break;
      case Raw:
        options.raw = true;
        break;
      case Desktop:
        options.desktop = true;
        break;
      case 'h':
        std::fputs(Help, stdout);
        return 0;
      case Version:
        std::fputs(core::VersionText("zarnedit-replay").c_str(), stdout);
        return 0;
      case ':':
        return UsageFailure(std::string("option '") + argv[optind - 1] + "' needs a value");
      default:
        return UsageFailure(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // Counts SCRIPT and GAME together: "zarnedit-replay --raw keys DIR" has argc 4 and optind 2,
  // which leaves 2, the most allowed.
  const int left = argc - optind;
  if (left < 1 || left > 2) return UsageFailure(left < 1 ? "no SCRIPT" : "more than one GAME");
  // A lone "-" also gets here, since getopt_long takes it for an ordinary argument and not for an
  // option.
  options.script = argv[optind];
  if (left == 2) options.game = argv[optind + 1];
  // Said before the script runs, not at its first shot.
  if (const std::string error = storage::FolderOpenError(options.shots); !error.empty()) {
    return UsageFailure("--shots " + error);
  }
  return -1;
}

// Returns the whole script as one string. A file that cannot be opened throws, and Start's outer
// handler turns that into a message and status 64.
std::string ReadScript(const std::string& name) {
  if (name == "-") {
    // Reads the buffer directly, so that blanks and line ends are kept; the empty braces make the
    // end-of-stream iterator.
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error(name + ": cannot read the script");
  std::ostringstream text;
  // An empty file inserts nothing and sets the fail bit of `text`, but str() still returns an
  // empty string.
  text << in.rdbuf();
  return text.str();
}

// Adds the folder and the ending to the bare name: with the default folder, "final" becomes
// "./final.png", and with --raw "./final.raw" too.
void TakeShot(const Options& options, const std::string& name) {
  const std::string base = options.shots + "/" + name;
  display::WriteScreenshotPng(base + ".png");
  if (options.raw) display::WriteScreenshotRaw(base + ".raw");
}

int Start(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarnedit-replay")) return 0;
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
  try {
    // Built inside the try, so that a script that cannot be read is reported below instead of
    // ending the program uncaught.
    display::HeadlessBackend backend(display::ParseScript(ReadScript(options.script), options.script),
                                     [&options](const std::string& name) { TakeShot(options, name); });
    display::UseBackend(&backend);
    if (options.game) {
      if (const std::string error = storage::UseGameArgument(*options.game); !error.empty()) {
        std::fprintf(stderr, "zarnedit-replay: %s\n", error.c_str());
        return app::UsageError;
      }
    }
    try {
      // --desktop is passed twice, as the kind of start and as `remember`, so a replay without it
      // runs with remembering off.
      return editor::RunProgram(app::StartFor(options.desktop, options.game.has_value(), options.desktop));
    } catch (const display::KeysExhausted&) {
      // Caught in an inner try because the backend still exists here and the screen can be
      // written; outside it would be gone. Should the picture itself throw a standard exception,
      // the outer handler reports it and the status is 64, not 3.
      TakeShot(options, "final");
      return 3;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zarnedit-replay: %s\n", error.what());
    return app::UsageError;
  }
}

}  // namespace

// Whatever the run wrote on standard output must have arrived.
int main(int argc, char** argv) { return core::EndWithOutputChecked("zarnedit-replay", Start(argc, argv)); }
