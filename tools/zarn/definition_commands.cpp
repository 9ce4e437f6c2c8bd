// SPDX-License-Identifier: GPL-2.0-or-later
// zarn make and zarn unmake: the definition file from its source and back.
#include <stdexcept>

#include "editor/model/side_file.h"
#include "storage/files.h"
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
// line of its fault: the source line, or with `sideName` the side file's
// own line and `note` after the reason.
void CheckSideFile(const definition_source::SideSource& side, const std::string& name, const std::string& sideName = "",
                   const std::string& note = "") {
  std::vector<editor::EntryShape> shapes;
  for (const auto& [kind, position, maximum] : side.entries) shapes.push_back({kind, position, maximum});
  try {
    editor::ParseSideFile(side.text, shapes);
  } catch (const editor::SideFileError& error) {
    const auto k = static_cast<std::size_t>(error.line() - 1);
    throw std::invalid_argument(sideName.empty()
                                    ? name + ":" + std::to_string(side.sourceLines[k]) + ": " + error.what()
                                    : sideName + ":" + std::to_string(error.line()) + ": " + error.what() + note);
  }
}

// The side file's name beside the definition file `file`.
std::string SideFileBeside(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return (slash == std::string::npos ? "" : file.substr(0, slash + 1)) + editor::SideFileName;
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
  std::string source = definition_source::UnmakeDefinition(ReadInput(files.input), files.input);
  // The side file beside the definition comes back as side: records, which
  // make must take as the editor does.
  const std::string sideName = SideFileBeside(files.input);
  if (files.input != "-" && storage::IsRegularFile(sideName)) {
    source += definition_source::UnmakeSideFile(ReadInput(sideName), sideName);
    CheckSideFile(definition_source::Make(source, files.input).side, files.input, sideName,
                  " (zarnedit refuses this side file too; set it aside to unmake the definition alone)");
  }
  WriteOutput(files.output, source);
  return StatusDone;
}

}  // namespace zarn
