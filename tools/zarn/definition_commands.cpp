// SPDX-License-Identifier: GPL-2.0-or-later
// zarn make and zarn unmake: the definition file from its source and back.
#include <stdexcept>

#include "editor/model/side_file.h"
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

// The side file of a source, checked against its entries; refused with the
// source line of its fault.
void CheckSideFile(const definition_source::SideSource& side, const std::string& name) {
  std::vector<editor::EntryShape> shapes;
  for (const auto& [kind, position, maximum] : side.entries) shapes.push_back({kind, position, maximum});
  try {
    editor::ParseSideFile(side.text, shapes);
  } catch (const editor::SideFileError& error) {
    throw std::invalid_argument(name + ":" +
                                std::to_string(side.sourceLines[static_cast<std::size_t>(error.line() - 1)]) + ": " +
                                error.what());
  }
}

// The side file's name beside the definition file `output`.
std::string SideFileBeside(const std::string& output) {
  const std::size_t slash = output.rfind('/');
  return (slash == std::string::npos ? "" : output.substr(0, slash + 1)) + editor::SideFileName;
}

}  // namespace

int MakeCommand(const Subcommand& sub, int argc, char** argv) {
  const Files files = InputAndOutput(sub, argc, argv);
  const definition_source::Made made = definition_source::Make(ReadInput(files.input), files.input);
  CheckSideFile(made.side, files.input);
  const std::string& side = made.side.text;
  if (!side.empty() && (files.output.empty() || files.output == "-")) {
    throw UsageError("the source has side: lines, so give -o FILE: ZARN.EXT is written beside it");
  }
  WriteOutput(files.output, made.definition);
  if (!side.empty()) WriteOutput(SideFileBeside(files.output), side);
  return StatusDone;
}

int UnmakeCommand(const Subcommand& sub, int argc, char** argv) {
  const Files files = InputAndOutput(sub, argc, argv);
  WriteOutput(files.output, definition_source::UnmakeDefinition(ReadInput(files.input), files.input));
  return StatusDone;
}

}  // namespace zarn
