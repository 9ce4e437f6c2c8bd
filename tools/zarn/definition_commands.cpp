// SPDX-License-Identifier: GPL-2.0-or-later
// zarn make and zarn unmake: the definition file from its source and back.
#include "tools/definition_source/make.h"
#include "tools/definition_source/unmake.h"
#include "tools/zarn/command.h"

namespace zarn {
namespace {

// The one input operand and the -o output of make and unmake.
struct Files {
  std::string input, output;
};

Files InputAndOutput(const Subcommand& sub, int argc, char** argv) {
  Files files;
  const auto operands = ParseOptions(sub, argc, argv, {{"output", 'o', true}},
                                     [&](int, const char* argument) { files.output = argument; });
  if (operands.size() != 1) throw UsageError(operands.empty() ? "an input file is needed" : "only one input file");
  files.input = operands[0];
  return files;
}

}  // namespace

int MakeCommand(const Subcommand& sub, int argc, char** argv) {
  const Files files = InputAndOutput(sub, argc, argv);
  WriteOutput(files.output, definition_source::MakeDefinition(ReadInput(files.input), files.input));
  return StatusDone;
}

int UnmakeCommand(const Subcommand& sub, int argc, char** argv) {
  const Files files = InputAndOutput(sub, argc, argv);
  WriteOutput(files.output, definition_source::UnmakeDefinition(ReadInput(files.input), files.input));
  return StatusDone;
}

}  // namespace zarn
