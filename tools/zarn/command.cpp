// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/command.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "core/runtime.h"
#include "storage/backups.h"
#include "storage/files.h"
#include "storage/output.h"

namespace zarn {
namespace {

// Turns a command line into one subcommand's run and an exit status. Run looks the first argument
// up in the Subcommands table and calls that row's function, which reads its options through
// ParseOptions and can use the number, input and output helpers here. Failures travel back as
// exceptions, and Run alone turns them into a message and a status. The same table feeds both help
// screens. Shared state lies outside these functions: getopt's globals, reset at the start of each
// parse, and the backup settings of the storage module, which change as soon as an option is read.
constexpr int HelpLetter = 'h';

// The order of the rows is the order in which 'zarn --help' lists them. Each help text has to end
// with a line feed, because PrintHelp puts the next option line straight after it. The last value,
// true for set and restore, adds the backup options to the help text only: ParseOptions does not
// look at it, so the subcommand must pass those options itself.
const Subcommand Subcommands[] = {
    {"make", "SOURCE [-o ZARN.CFG]", "write a definition file from its UTF-8 source",
     "Reads the readable UTF-8 source of a definition and writes the definition\n"
     "file ZARN.CFG: Johab text, CR LF line ends, every section filled to its\n"
     "fixed size. The source's side: lines become the side file ZARN.EXT beside\n"
     "FILE (so -o is needed then). Errors name the source line.\n"
     "\n"
     "  -o, --output=FILE  write FILE (default: standard output)\n",
     MakeCommand},
    {"unmake", "ZARN.CFG [-o SOURCE]", "write the UTF-8 source of a definition file",
     "Reads a definition file and writes its source, laid out and commented, such\n"
     "that 'zarn make' gives the same bytes again: a record that the file holds in\n"
     "another form than make writes is followed by its exact bytes (as-written:).\n"
     "A definition that zarnedit does not read is refused, naming the line.\n"
     "The side file ZARN.EXT beside ZARN.CFG, if there is one, comes back as\n"
     "side: lines, one a line of it, so that make writes it again byte for byte;\n"
     "one that zarnedit refuses, or with a line that side: lines cannot hold (CR\n"
     "LF ends, a tab at its start, a last line without LF), is refused by line.\n"
     "\n"
     "  -o, --output=FILE  write FILE (default: standard output)\n",
     UnmakeCommand},
    {"check", "[GAME] [OPTION]...", "check a definition and the save files it names",
     "Reads the definition of GAME (a game folder, or its ZARN.CFG; default: the\n"
     "current folder) as zarnedit does, and the save files it names, and reports\n"
     "one line each, with the definition's line: entries past the end of a save\n"
     "file, overlapping entries, string maxima outside 0..32767, positions below\n"
     "1, item codes out of order or repeated, item bytes that name no item, names\n"
     "the editor cuts, text that is not Johab, save files that are refused,\n"
     "help lines over 70 bytes, colour escapes that hide a line's rest; with a\n"
     "side file ZARN.EXT, its refusal (with its line), and for every slot whether\n"
     "each checksum it names matches the data now. Status 1 when anything is\n"
     "found. A save file that is not there yet is a note (a line starting with\n"
     "'#'), not a finding.\n"
     "\n"
     "  -m, --missing-ok       no notes for save files that are not there\n",
     CheckCommand},
    {"dump", "[GAME] SLOT [--json]", "show every value of a save file",
     "Reads the save file of SLOT (1..10) as zarnedit does and lists every entry:\n"
     "number, name, kind, position, width and value; with a side file, a record's\n"
     "entries once for each record (#N), and in JSON the side file's attributes\n"
     "and the checksums as stored and as the data gives them.\n"
     "\n"
     "  -j, --json             print a JSON object for scripts\n",
     DumpCommand},
    {"set", "[GAME] SLOT ENTRY=VALUE...", "change values of a save file",
     "Changes values of the save file of SLOT as zarnedit's value dialog would\n"
     "and saves them as its S does (one transaction, a .bak copy of the file as it\n"
     "was). ENTRY is an entry's number or name, ENTRY#N a record's. A number must\n"
     "be digits within 0..maximum (a side file's: within its range, '-' first for\n"
     "a negative one); a flag takes a number, on, off or a choice's name; a text\n"
     "is UTF-8 and must fit its field in Johab; an item is given by its code or\n"
     "its name; references cannot be changed. Nothing is saved unless every\n"
     "value is accepted; the checksums of a side file are worked out in the save.\n"
     "The first save of a file keeps it as NAME.bak, which is never replaced;\n"
     "later ones keep numbered copies NAME.~N~ ('zarn restore' puts one back).\n"
     "\n",
     SetCommand, true},
    {"restore", "[GAME] SLOT [--list] [--from=N]", "put a backup of a save file back",
     "Lists the backups of the save file of SLOT, one a line, the oldest first:\n"
     "its number, the time of the version it holds, and its name beside the\n"
     "save file (NAME.bak is the file before the first change). Without --list,\n"
     "puts one back in one step (the original NAME.bak unless --from names\n"
     "another), after backing up the file as it is now, so that a restore can\n"
     "be undone in its turn.\n"
     "\n"
     "  -l, --list             list the backups and change nothing\n"
     "  -f, --from=N           put back backup N of the list\n",
     RestoreCommand, true},
    {"find", "[--state FILE] SAVE=VALUE... [OPTION]...", "find where save files keep a value",
     "Lists the positions (counted from 1) where every SAVE holds its VALUE: a\n"
     "whole number (decimal, or hexadecimal after 0x) as a 1-, 2- or 4-byte\n"
     "little-endian number, signed or unsigned, A..B for any number from A to B,\n"
     "or any other text as ASCII or Johab bytes. A SAVE is found as DOS finds it\n"
     "(letters in either case). More files narrow the list. Each candidate is\n"
     "printed as an entry line of the source format; a place that an entry of\n"
     "the ZARN.CFG beside the last SAVE already covers is named. Status 1 when\n"
     "nothing is found.\n"
     "\n"
     "Saves of one slot made one after another narrow like a value scanner: with\n"
     "a mode, each plain SAVE is compared with the save before it (the state's\n"
     "last one with --state), and the state file keeps the candidates between\n"
     "runs, so that the game can be played and saved again in between. A state\n"
     "file that is damaged or belongs to saves of another folder is set aside as\n"
     "FILE.bad.\n"
     "\n"
     "With --checksum A B (two saves of one length, at most 1 MiB), tries every\n"
     "checksum algorithm of a side file at each place where A and B differ, over\n"
     "the block that ends just before it or begins just after it, and prints the\n"
     "ones both saves carry right as side: lines, CRCs first (a sum or a one-byte\n"
     "checksum matches two saves by chance more often; at most 20 of those are\n"
     "printed). Blocks are tried from the first byte, then just after each place\n"
     "where the saves differ, then from every other byte, until 4 MiB have been\n"
     "run through for an algorithm: saves of up to about 2.8 KiB are tried from\n"
     "every byte, and a note says how far the search got in larger ones.\n"
     "\n"
     "  -w, --width=N          try numbers of N bytes only (1, 2 or 4; repeatable)\n"
     "  -s, --string=TEXT      every FILE given without =VALUE holds the text TEXT\n"
     "      --state=FILE       start from the candidates kept in FILE, keep the new ones\n"
     "      --unknown          every place of SAVE is a candidate\n"
     "      --increased        keep the places whose value in SAVE is larger than before\n"
     "      --decreased        ... smaller than before\n"
     "      --unchanged        ... the same as before (without --state: --unchanged A B)\n"
     "      --changed          ... other than before (without --state: --changed A B)\n"
     "      --by=N             ... larger by N than before (N may be negative)\n"
     "      --changed A B      keep the places whose bytes differ in A and B\n"
     "      --unchanged A B    keep the places whose bytes are the same in A and B\n"
     "  -m, --max=N            list at most N candidates (default 20), count all\n"
     "  -n, --name=NAME        the entry name in the printed lines (default value)\n"
     "      --checksum A B     where a checksum of A and B lives (see above)\n",
     FindCommand},
    {"diff", "A B [GAME] [--hex]", "list the runs of bytes in which two saves differ",
     "Compares two save files byte by byte and lists each run of bytes that\n"
     "differ, with its first and last position (counted from 1) and its length;\n"
     "bytes that only the longer file has are one more run. Each run names the\n"
     "entries of GAME's definition (default: the current folder's, if any) that\n"
     "it overlaps, or says that it is covered by none. Status 1 when the files\n"
     "differ.\n"
     "\n"
     "  -x, --hex              show positions as offsets from 0 in hexadecimal\n",
     DiffCommand},
    {"init", "[GAME] SAVE...", "write a first definition that names the saves as slots",
     "Writes a first ZARN.CFG into GAME (default: the current folder): the\n"
     "folder's name as the title, each SAVE as slots 1, 2, ... (at most 10), no\n"
     "entries yet, and help lines on finding values with zarn find.\n"
     "A folder that has a definition already is left as it is (status 1).\n",
     InitCommand},
};

void PrintHelp(const Subcommand& sub) {
  // The table's texts go in as arguments and not as the format, so a percent sign in them is
  // printed as it is.
  std::printf("Usage: zarn %s %s\n\n%s%s  -h, --help             show this help and exit\n", sub.name, sub.synopsis,
              sub.help, sub.backupOptions ? BackupOptionsHelp : "");
  std::printf("\nExit status: 0 done, 1 findings or an error, 64 wrong usage.\n");
}

void PrintOverview() {
  std::printf(
      "Usage: zarn COMMAND [OPTION]... [ARGUMENT]...\n"
      "Makes, reads back and checks zarnedit definitions, and finds and changes\n"
      "values in save files.\n\nCommands:\n");
  // The names are padded to eight columns; a longer one would push its summary out of line.
  for (const Subcommand& sub : Subcommands) std::printf("  %-8s %s\n", sub.name, sub.summary);
  std::printf(
      "\n'zarn COMMAND --help' shows the options of a command.\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "\nExit status: 0 done, 1 findings or an error, 64 wrong usage.\n");
}

}  // namespace

// Builds getopt's short and long tables from one list, then hands each option to `on` in the order
// given. `on` runs while parsing is still under way, so options before a wrong one, or before
// --help, have already taken effect when the exception leaves. What `on` throws passes through to
// the caller.
std::vector<std::string> ParseOptions(const Subcommand& sub, int argc, char** argv, const std::vector<Option>& options,
                                      const std::function<void(int, const char*)>& on) {
  std::string shorts = ":h";  // ':' first: a missing argument returns ':'
  std::vector<option> longs;
  for (const Option& o : options) {
    // optionalArgument is tested first and wins over `argument`, which is why --backup can leave
    // `argument` false.
    longs.push_back({o.name,
                     o.optionalArgument ? optional_argument
                     : o.argument       ? required_argument
                                        : no_argument,
                     nullptr, o.letter});
    // Letters from 256 up do not fit a char and stay long-only. An option {"output", 'o', true}
    // makes the string ":ho:", while --backup with its 300 adds nothing.
    if (o.letter < 256) shorts += std::string(1, static_cast<char>(o.letter)) + (o.argument ? ":" : "");
  }
  // Gives --help the same value as -h, so one test below serves both. Callers need not list it.
  longs.push_back({"help", no_argument, nullptr, HelpLetter});
  // getopt_long finds the end of the table by this entry of zeros.
  longs.push_back({nullptr, 0, nullptr, 0});
  // Silences getopt's own messages; the UsageError below carries the text instead.
  opterr = 0;
  optind = 0;  // a full reset, also of GNU getopt's permutation state
  for (;;) {
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c == HelpLetter) {
      PrintHelp(sub);
      // Leaves the subcommand at once, before it gets any operands; Run turns this into status 0.
      throw HelpShown{};
    }
    if (c == '?' || c == ':') {
      const std::string given = argv[optind - 1];
      throw UsageError((c == ':' ? "option '" + given + "' needs an argument" : "unknown option '" + given + "'"));
    }
    // optarg points into argv, and is null for an option that came without an argument. An
    // optional argument counts only when joined by '=': in '--backup simple' the callback gets
    // null and 'simple' becomes an operand.
    on(c, optarg);
  }
  // GNU getopt has by default moved the operands behind the options by now, so they can be mixed
  // on the command line: 'a -o b c' leaves a and c. After '--' everything is an operand.
  return std::vector<std::string>(argv + optind, argv + argc);
}

// 'n' doubles as the short option -n. The other two, 300 and 301, lie beyond any char and so are
// long-only. A subcommand that adds BackupOptions() to its own list must not use these three
// values for something else.
enum BackupLetter { NoBackupLetter = 'n', BackupControlLetter = 300, KeepBackupsLetter };

std::vector<Option> BackupOptions() {
  return {{"backup", BackupControlLetter, false, true},
          {"no-backup", NoBackupLetter, false},
          {"keep-backups", KeepBackupsLetter, true}};
}

// Meant to be called from a ParseOptions callback, where false tells the caller that the letter is
// its own to handle. The settings change at once, so they are applied in command-line order.
// `value` is null for a plain --backup and is passed on as it is.
bool TakeBackupOption(int letter, const char* value) {
  switch (letter) {
    case NoBackupLetter:
      storage::SetBackups(false);
      return true;
    case BackupControlLetter:
      // The storage functions return the error as text, empty for success. Throwing it as
      // UsageError makes a bad value end with status 64 instead of 1.
      if (const std::string error = storage::UseBackupOption(value); !error.empty()) throw UsageError(error);
      return true;
    case KeepBackupsLetter:
      if (const std::string error = storage::UseKeepBackupsOption(value); !error.empty()) throw UsageError(error);
      return true;
    default:
      return false;
  }
}

// Reads sign, base and digits separately, and keeps the magnitude unsigned so that the whole range
// of long long can be given, the lowest number included. Blanks, trailing characters and an empty
// text are refused.
long long WholeNumber(std::string_view text, const char* what) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits[0] == '-';
  // from_chars takes no sign for an unsigned type, so one is removed here. A second one, as in
  // "--5", then fails as a digit.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  int base = 10;
  // The prefix is taken off by hand, since from_chars does not accept it in base 16. It follows
  // the sign, so "-0x10" is -16. A bare "0x" is too short for this branch, is read as decimal and
  // is refused at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  unsigned long long magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  constexpr unsigned long long Highest = 9223372036854775807ULL;
  // from_chars stops at the first character it cannot use, so the end is compared too: "12a" stops
  // after 12. The last test allows one more below zero: 9223372036854775808 passes only with a
  // minus sign.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      magnitude > Highest + (negative ? 1 : 0)) {
    throw UsageError(std::string(what) + " '" + std::string(text) + "' is not a whole number");
  }
  // Negates while still unsigned, where wrapping is defined. For the lowest number, negating a
  // long long would overflow, as its magnitude has no positive counterpart.
  return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

// Only "-" means standard input. Unlike in WriteOutput, an empty name is handed to the storage
// module as a file name.
std::string ReadInput(const std::string& name) {
  if (name != "-") return storage::ReadWholeFile(name);
  // Stream buffer iterators take the bytes as they come, white space included, which formatted
  // reading would skip.
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

void WriteOutput(const std::string& name, std::string_view bytes) {
  if (!name.empty() && name != "-") {
    storage::WriteWholeFile(name, bytes);
    return;
  }
  // The length is passed, so zero bytes are written like others. fwrite may only fill the buffer;
  // without the flush, a full disk could go unnoticed and the status would still be 0.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    throw std::runtime_error("cannot write to standard output");
  }
}

// Returns the status and lets no std::exception out of a subcommand. Messages go to standard
// error, so they do not mix with data on standard output.
int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "zarn: a command is needed\nTry 'zarn --help' for more information.\n");
    return StatusUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    PrintOverview();
    return StatusDone;
  }
  for (const Subcommand& sub : Subcommands) {
    if (command != sub.name) continue;
    // UsageError is itself a std::exception, so its handler has to stand before the general one,
    // or wrong usage would end with status 1. HelpShown has no base class and needs its own
    // handler.
    try {
      // Shifts the arguments by one, so that argv[0] is the subcommand's name, in the place where
      // getopt expects the program's: 'zarn make a -o b' arrives as make, a, -o, b.
      return sub.run(sub, argc - 1, argv + 1);
    } catch (const HelpShown&) {
      return StatusDone;
    } catch (const UsageError& error) {
      std::fprintf(stderr, "zarn %s: %s\nTry 'zarn %s --help' for more information.\n", sub.name, error.what(),
                   sub.name);
      return StatusUsage;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "zarn %s: %s\n", sub.name, error.what());
      return StatusFindings;
    }
  }
  // Reached only when no row matched, since a matching row returns from the try block or from one
  // of its handlers.
  std::fprintf(stderr, "zarn: unknown command '%s'\nTry 'zarn --help' for more information.\n", command.c_str());
  return StatusUsage;
}

}  // namespace zarn
