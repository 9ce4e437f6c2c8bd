// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit [OPTION]... [GAME]: the save-game editor in a window, on the game
// in GAME (its folder or its ZARN.CFG) or in the current folder.
#include <getopt.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "app/settings.h"
#include "app/start.h"
#include "core/standard_output.h"
#include "core/version.h"
#include "display/display.h"
#include "display/sdl_backend.h"
#include "editor/message_screen.h"
#include "editor/program.h"
#include "storage/backups.h"
#include "storage/game_folder.h"
#include "storage/user_files.h"

namespace app {
// The window icon, a PNG drawn at build time.
extern const std::uint8_t WindowIconPng[];
// The array above is declared without a bound, so its length has to come from this symbol; Start
// builds the icon's span from the two.
extern const std::size_t WindowIconPng_size;
}  // namespace app

namespace {

using app::MostScale;

// Plain text throughout: the 8 of --scale is not taken from MostScale, nor is 64 from UsageError,
// so a change to either constant has to be made here as well.
constexpr const char* Help =
    "Usage: zarnedit [OPTION]... [GAME]\n"
    "Edit the values in the save files of a DOS game, as its definition file\n"
    "ZARN.CFG describes them, in a 640 x 480 window used with the keyboard.\n"
    "\n"
    "GAME is the game's folder or its ZARN.CFG; without it, the current folder.\n"
    "File names are found as DOS finds them: in either case, with \\ or /.\n"
    "Started without a terminal (from a desktop menu), with no GAME and no\n"
    "ZARN.CFG in the current folder, zarnedit first lets you choose the game\n"
    "folder.\n"
    "\n"
    "Options:\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "      --backup[=CONTROL]  back up save files as CONTROL says (below)\n"
    "      --no-backup   make no backups (as --backup=none)\n"
    "      --keep-backups N  keep N numbered copies by default (default 10)\n"
    "      --fullscreen  start in full screen (Alt+Enter switches back)\n"
    "      --scale N     show each screen pixel as N x N window pixels, N from 1\n"
    "                    to 8 (default 2, or 1 where the desktop is too small)\n"
    "\n"
    "Before the first save of a file, the file as it was is kept as NAME.bak,\n"
    "which is never replaced. Then, before the first save of each later run, a\n"
    "numbered copy NAME.~N~ is kept, the newest 10 (--keep-backups) of them.\n"
    "--backup takes CONTROL as cp does (without it, $VERSION_CONTROL, else\n"
    "existing): none or off, no backups; simple or never, NAME~ each run;\n"
    "numbered or t, NAME.~N~ each run, all kept; existing or nil, numbered where\n"
    "numbered copies exist, else simple. 'zarn restore' puts a backup back.\n"
    "\n"
    "Exit status:\n"
    "  0   you left the editor (Esc, or the menu's last item)\n"
    "  1   no ZARN.CFG in the game folder, or no display to open a window on\n"
    "  2   a run-time failure ended the program (the error code is shown)\n"
    "  64  the command line is wrong, or GAME is no game folder\n"
    "\n"
    "Settings: scale=N, fullscreen=yes|no and keep-backups=N lines in\n"
    "$XDG_CONFIG_HOME/zarnedit/settings (~/.config); the options above win, and\n"
    "the scale and full screen of a run are kept there for the next one. The\n"
    "folder chooser lists the ten games opened last first, and starts where the\n"
    "last one lies ($XDG_STATE_HOME/zarnedit/state, ~/.local/state).\n"
    "\n"
    "The keys, the definition file and the failure codes are described in the\n"
    "manual page zarnedit(1) and in the README of zarnedit.\n";

// What the command line asks of the window and the game. The backup options are not held here:
// Parse passes them straight on to storage.
struct CommandLine {
  std::optional<std::string> game;
  // A scale of 0 means that none was given, since Parse accepts only 1 to MostScale.
  display::WindowOptions window;
  // Needed because the plain bool in `window` cannot tell "not asked for" from "off"; without it
  // the saved setting could not be told when to step in.
  bool fullscreenGiven = false;
};

// Returns the status, so that Parse can report and leave in one statement; as it is not negative,
// Start ends with it.
int UsageFailure(const std::string& what) {
  std::fprintf(stderr, "zarnedit: %s; see zarnedit --help\n", what.c_str());
  return app::UsageError;
}

// Parses the options into `line`; returns -1 to go on, or the exit status.
int Parse(int argc, char** argv, CommandLine& line) {
  // Numbering starts at 256, above every character code, so that an option with only a long name
  // cannot be mistaken for 'h', ':' or '?' in the switch.
  enum { NoBackup = 256, Backup, KeepBackups, Fullscreen, Scale, Version };
  static const option options[] = {{"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, Version},
                                   {"backup", optional_argument, nullptr, Backup},
                                   {"no-backup", no_argument, nullptr, NoBackup},
                                   {"keep-backups", required_argument, nullptr, KeepBackups},
                                   {"fullscreen", no_argument, nullptr, Fullscreen},
                                   {"scale", required_argument, nullptr, Scale},
                                   {nullptr, 0, nullptr, 0}};
  // Keeps getopt_long from printing its own messages; UsageFailure words them instead.
  opterr = 0;
  for (;;) {
    // The leading colon makes a missing value come back as ':' rather than '?', which is what lets
    // the two messages below differ.
    const int c = getopt_long(argc, argv, ":h", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        // Help ends the parse at once, so arguments after it are not looked at, but a wrong option
        // before it has already been refused.
        std::fputs(Help, stdout);
        return 0;
      case Version:
        std::fputs(core::VersionText("zarnedit").c_str(), stdout);
        return 0;
      case NoBackup:
        storage::SetBackups(false);
        break;
      case Backup:
        // optarg is null for a bare --backup, because the value is optional and is taken only when
        // joined on with '='.
        if (const std::string error = storage::UseBackupOption(optarg); !error.empty()) return UsageFailure(error);
        break;
      case KeepBackups:
        // Start has already set the limit from the settings file by now, so the limit given here
        // is the later one.
        if (const std::string error = storage::UseKeepBackupsOption(optarg); !error.empty()) return UsageFailure(error);
        break;
      case Fullscreen:
        line.window.fullscreen = true;
        line.fullscreenGiven = true;
        break;
      case Scale: {
        const std::optional<int> n = storage::NumberWithin(optarg, 1, MostScale);
        if (!n) {
          return UsageFailure("--scale needs a whole number from 1 to " + std::to_string(MostScale) + ", not '" +
                              optarg + "'");
        }
        line.window.scale = static_cast<int>(*n);
        break;
      }
      case ':':
        // A value can only be missing at the end of the arguments, and optind has then moved past
        // the option: for "zarnedit --scale" optind is 2 and argv[1] is "--scale".
        return UsageFailure(std::string("option '") + argv[optind - 1] + "' needs a value");
      default:
        return UsageFailure(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // optind now stands at the first argument that is no option. With "zarnedit --scale 2 DIR" argc
  // is 4 and optind 3, so one is left and becomes GAME.
  if (argc - optind > 1) return UsageFailure("more than one GAME");
  if (optind < argc) line.game = argv[optind];
  return -1;
}

// Joins settings and command line, runs the editor and then saves the window's state. The early
// returns for version, help and usage errors come before the backend is made, and none of them
// writes the settings.
int Start(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarnedit")) return 0;
  // The settings first, so that the command line wins over them.
  const app::Settings saved = app::ReadSettings();
  // Tests whether a limit was kept, not its value: a saved 0 is a limit too and is passed on.
  if (saved.keepBackups) storage::SetBackupLimit(*saved.keepBackups);
  CommandLine line;
  if (const int status = Parse(argc, argv, line); status >= 0) return status;
  // If the file holds no scale either, saved.scale is 0 as well and the window options go on with
  // 0, meaning no choice made.
  if (line.window.scale == 0) line.window.scale = saved.scale;
  // No option turns full screen off, so a given one can only mean on; otherwise the saved value
  // counts, and a missing one means off.
  if (!line.fullscreenGiven) line.window.fullscreen = saved.fullscreen.value_or(false);

  // From a desktop menu nobody sees the terminal's text: the program says
  // what it has to say in its window as well.
  const bool fromDesktop = !::isatty(STDOUT_FILENO) && display::SdlBackend::DisplayNamed();
  // Lives until Start returns, as the display is given only its address and OptionsInUse is asked
  // after the editor has ended.
  display::SdlBackend backend;
  display::UseBackend(&backend);
  display::SetWindowOptions(line.window);
  display::SetWindowIconPng(std::span(app::WindowIconPng, app::WindowIconPng_size));
  if (line.game) {
    // An empty string means that the game was taken; anything else is the reason it was not.
    if (const std::string error = storage::UseGameArgument(*line.game); !error.empty()) {
      std::fprintf(stderr, "zarnedit: %s\n", error.c_str());
      if (fromDesktop) editor::ShowTextScreenOnGraphics("", {error});
      return app::UsageError;
    }
  }
  // The status is held back rather than returned, because the window's state is still to be saved.
  const int status = editor::RunProgram(app::StartFor(fromDesktop, line.game.has_value(), true));
  // The window's scale and full screen, as they were at the end, for the
  // next run.
  if (const std::optional<display::WindowOptions> used = backend.OptionsInUse()) {
    // Begins as a copy of what was read, so keepBackups is written back as the file had it and a
    // --keep-backups of this run does not become the setting.
    app::Settings next = saved;
    next.scale = used->scale;
    // An "off" is recorded only over an earlier entry. With none saved and a windowed run the
    // field stays empty; with "yes" saved, the same run turns it into "no".
    if (used->fullscreen || saved.fullscreen) next.fullscreen = used->fullscreen;
    // The file is left alone when the run ended with the scale and full screen it already holds.
    if (next != saved) app::WriteSettings(next);
  }
  return status;
}

}  // namespace

// Whatever the run wrote on standard output must have arrived.
int main(int argc, char** argv) { return core::EndWithOutputChecked("zarnedit", Start(argc, argv)); }
