// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Pictures of the screen: a PNG through the palette, or the raw colour
// indices (307200 bytes, one per pixel, rows top to bottom).
#include <string>

namespace display {

// Both throw std::runtime_error naming the file when it cannot be written.
void WriteScreenshotPng(const std::string& path);
void WriteScreenshotRaw(const std::string& path);

}  // namespace display
