// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit-replay [--shots DIR] [--raw] SCRIPT | --version
// Runs the editor in the current directory on the headless backend with the
// keys of SCRIPT (a file, or - for standard input). Exits as the editor does
// (0, 1, 2), or 3 when the script ran out while the editor waited for a key.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/version.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/screenshot.h"
#include "display/script.h"
#include "editor/program.h"

namespace {

constexpr int UsageError = 64;

struct Options {
  std::string shots = ".";
  bool raw = false;
  std::string script;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shots" && i + 1 < argc) {
      options.shots = argv[++i];
    } else if (arg == "--raw") {
      options.raw = true;
    } else {
      break;
    }
  }
  if (i + 1 != argc) return false;
  options.script = argv[i];
  return true;
}

std::string ReadScript(const std::string& name) {
  if (name == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error(name + ": cannot read the script");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void TakeShot(const Options& options, const std::string& name) {
  const std::string base = options.shots + "/" + name;
  display::WriteScreenshotPng(base + ".png");
  if (options.raw) display::WriteScreenshotRaw(base + ".raw");
}

}  // namespace

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarnedit-replay")) return 0;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: zarnedit-replay [--shots DIR] [--raw] SCRIPT\n");
    return UsageError;
  }
  try {
    display::HeadlessBackend backend(display::ParseScript(ReadScript(options.script), options.script),
                                     [&options](const std::string& name) { TakeShot(options, name); });
    display::UseBackend(&backend);
    try {
      return editor::RunProgram();
    } catch (const display::KeysExhausted&) {
      TakeShot(options, "final");
      return 3;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zarnedit-replay: %s\n", error.what());
    return UsageError;
  }
}
