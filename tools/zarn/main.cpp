// SPDX-License-Identifier: GPL-2.0-or-later
// zarn COMMAND ...: the definition toolkit (see zarn --help).
#include "core/version.h"
#include "tools/zarn/command.h"

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn")) return 0;
  return zarn::Run(argc, argv);
}
