/*
 * Builds a blocking key read on PollKey, whose empty string means no key yet.
 */
#include "editor/keys.h"

#include "display/display.h"

namespace editor {

std::string NextKey() {
  for (;;) {
    std::string key = display::PollKey();
    if (!key.empty()) return key;
  }
}

}  // namespace editor
