// SPDX-License-Identifier: GPL-2.0-or-later
// zarn COMMAND ...: the definition toolkit (see zarn --help).
#include "core/standard_output.h"
#include "core/version.h"
#include "tools/zarn/command.h"

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn")) return core::EndWithOutputChecked("zarn", 0);
  return core::EndWithOutputChecked("zarn", zarn::Run(argc, argv));
}
