// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/screen_save.h"

namespace editor {

core::BoundedTable<std::uint16_t, 1, 20000> ScreenSave;

}  // namespace editor
