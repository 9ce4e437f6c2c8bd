// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen-save buffer the popups share: what lies under a popup is kept
// here while it is open (display::SaveRect) and put back when it closes.
#include <cstdint>

#include "core/tables.h"

namespace editor {

extern core::BoundedTable<std::uint16_t, 1, 20000> ScreenSave;

}  // namespace editor
