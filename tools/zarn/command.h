// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The `zarn` command: one subcommand per job on definitions and save files,
// GNU option conventions, and the statuses 0 (done), 1 (findings, a failed
// check, or an error that names the file) and 64 (wrong usage).
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

inline constexpr int StatusDone = 0;
inline constexpr int StatusFindings = 1;
inline constexpr int StatusUsage = 64;

// Wrong usage of a subcommand: the message goes to standard error with a
// pointer to --help, and the status is 64.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Subcommand {
  const char* name;
  const char* synopsis;  // the operands after "zarn NAME"
  const char* summary;   // one line for zarn --help
  const char* help;      // the rest of NAME --help: description and options
  int (*run)(const Subcommand&, int argc, char** argv);
  bool backupOptions = false;  // takes BackupOptions(), listed after `help`
};

struct Option {
  const char* name;
  int letter;  // the short option, or a value above 255 for a long one only
  bool argument;
  bool optionalArgument = false;  // a long option's argument, given as --name=VALUE or not at all
};

// The backup options that zarn set and zarn restore share: --backup[=CONTROL],
// --no-backup and --keep-backups=N, applied to the storage module as they
// come; UsageError for a bad value.
std::vector<Option> BackupOptions();
// Applies the option `letter` of BackupOptions(); false for another option.
bool TakeBackupOption(int letter, const char* value);
inline constexpr const char* BackupOptionsHelp =
    "      --backup[=CONTROL] back up as CONTROL says: none/off, simple/never,\n"
    "                         numbered/t, existing/nil (alone: $VERSION_CONTROL,\n"
    "                         else existing)\n"
    "  -n, --no-backup        keep no backup (as --backup=none)\n"
    "      --keep-backups=N   keep N numbered copies by default (default 10)\n";

// Parses the options of `sub` (argv[0] is the subcommand's name), calling
// `on` with each option's letter and argument, and returns the operands.
// --help prints the subcommand's help and ends it with status 0 (throws
// HelpShown).
std::vector<std::string> ParseOptions(const Subcommand& sub, int argc, char** argv, const std::vector<Option>& options,
                                      const std::function<void(int, const char*)>& on);
struct HelpShown {};

// A whole number operand or option argument (decimal, or hexadecimal after
// 0x; a sign may lead), or UsageError naming `what`.
long long WholeNumber(std::string_view text, const char* what);

// The bytes of a file through the storage module, or of standard input
// for "-".
std::string ReadInput(const std::string& name);
// Writes bytes to a file through the storage module, or to standard output
// for "" and "-".
void WriteOutput(const std::string& name, std::string_view bytes);

int Run(int argc, char** argv);

// The subcommands.
int MakeCommand(const Subcommand&, int argc, char** argv);
int UnmakeCommand(const Subcommand&, int argc, char** argv);
int FindCommand(const Subcommand&, int argc, char** argv);
int CheckCommand(const Subcommand&, int argc, char** argv);
int DumpCommand(const Subcommand&, int argc, char** argv);
int SetCommand(const Subcommand&, int argc, char** argv);
int RestoreCommand(const Subcommand&, int argc, char** argv);
int DiffCommand(const Subcommand&, int argc, char** argv);
int InitCommand(const Subcommand&, int argc, char** argv);

}  // namespace zarn
