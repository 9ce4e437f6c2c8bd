// SPDX-License-Identifier: GPL-2.0-or-later
// The icon as the build makes it: every size of the desktop's icon theme,
// each a sharp whole-pixel enlargement of the program's own glyph inside a
// frame, and clear refusals of sizes it cannot draw.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hantext/glyph.h"
#include "hantext/utf8.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t Blue = 0xFF0000AA, Yellow = 0xFFFFFF55;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image ReadPng(const fs::path& path) {
  Image result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return result;
  image.format = PNG_FORMAT_BGRA;
  result.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) return {};
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  return result;
}

class IconTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zarn-icongen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  int Run(const std::string& args) {
    const std::string command =
        std::string(ZARN_ICONGEN) + " " + args + " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() {
    std::ifstream in(dir_ / "err");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

hantext::Glyph Syllable(const char* utf8) {
  const std::string johab = hantext::Utf8ToJohab(utf8);
  hantext::Glyph glyph{};
  hantext::ComposeGlyph(
      static_cast<std::uint16_t>((static_cast<unsigned char>(johab[0]) << 8) | static_cast<unsigned char>(johab[1])),
      glyph);
  return glyph;
}

TEST_F(IconTool, EverySizeOfTheThemeShowsTheGlyphSharplyInItsFrame) {
  ASSERT_EQ(Run(dir_.string() + " 16 32 48 64 128 256"), 0) << Err();
  const hantext::Glyph glyph = Syllable("\xED\x8E\xB8");  // 편
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string n = std::to_string(size);
    const Image icon = ReadPng(dir_ / "hicolor" / (n + "x" + n) / "apps" / "zarnedit.png");
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    // The glyph's box: the span of the yellow pixels, which must be a whole
    // multiple of 16 and centred, and take at least half the icon.
    int left = size, right = -1, top = size, bottom = -1;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        ASSERT_EQ(icon.At(x, y) >> 24, 0xFFu) << "opaque at " << x << "," << y;
        if (icon.At(x, y) != Yellow) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    int glyphLeft = 16, glyphRight = -1, glyphTop = 16, glyphBottom = -1;
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        if ((glyph.rows[r] & (0x8000 >> c)) == 0) continue;
        glyphLeft = std::min(glyphLeft, c), glyphRight = std::max(glyphRight, c);
        glyphTop = std::min(glyphTop, r), glyphBottom = std::max(glyphBottom, r);
      }
    }
    const int scale = (right - left + 1) / (glyphRight - glyphLeft + 1);
    ASSERT_GE(scale, 1);
    ASSERT_EQ((right - left + 1), scale * (glyphRight - glyphLeft + 1));
    ASSERT_EQ((bottom - top + 1), scale * (glyphBottom - glyphTop + 1));
    EXPECT_GE(16 * scale * 2, size);
    const int x0 = left - glyphLeft * scale, y0 = top - glyphTop * scale;
    EXPECT_EQ(2 * x0 + 16 * scale, size) << "centred across";
    EXPECT_EQ(2 * y0 + 16 * scale, size) << "centred down";
    // Each glyph pixel is a scale x scale block: yellow where the glyph
    // has ink, blue where it has none.
    for (int y = 0; y < 16 * scale; ++y) {
      for (int x = 0; x < 16 * scale; ++x) {
        const bool ink = (glyph.rows[y / scale] & (0x8000 >> (x / scale))) != 0;
        ASSERT_EQ(icon.At(x0 + x, y0 + y), ink ? Yellow : Blue) << x << "," << y;
      }
    }
    // From 32 pixels on, a frame that is neither blue nor yellow surrounds
    // the blue field, lighter at the top left than at the bottom right.
    if (size >= 32) {
      for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, size - 1}, {size / 2, 0}, {0, size / 2}}) {
        EXPECT_NE(icon.At(x, y), Blue);
        EXPECT_NE(icon.At(x, y), Yellow);
      }
      EXPECT_GT(icon.At(0, size / 2) & 0xFF, icon.At(size - 1, size / 2) & 0xFF);
    }
  }
}

TEST_F(IconTool, OneSizeIntoAFileAndTheSameBytesEveryTime) {
  ASSERT_EQ(Run("--size 48 " + (dir_ / "a.png").string()), 0) << Err();
  ASSERT_EQ(Run("--size 48 " + (dir_ / "b.png").string()), 0) << Err();
  EXPECT_EQ(ReadPng(dir_ / "a.png").width, 48);
  std::ifstream a(dir_ / "a.png", std::ios::binary), b(dir_ / "b.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(IconTool, RefusesWhatItCannotDraw) {
  struct Case {
    std::string args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"--size 20 x.png", 1, "zarn-icongen: icon size 20 is not a multiple of 16 from 16 to 1024\n"},
      {"--size big x.png", 64, "usage: zarn-icongen DIR N...\n"},
      {"--size 16", 64, "usage: zarn-icongen DIR N...\n"},
      {"DIR 16 x", 64, "usage: zarn-icongen DIR N...\n"},
      {"", 64, "usage: zarn-icongen DIR N...\n"},
      {"--size 16 /nonexistent/x.png", 1, "zarn-icongen: /nonexistent/x.png: cannot write the icon: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // DIR stands for a theme folder in the scratch folder; a refused
    // command line must not leave one behind.
    std::string args = c.args;
    const fs::path theme = dir_ / "theme";
    if (args.starts_with("DIR ")) args = theme.string() + args.substr(3);
    EXPECT_EQ(Run(args), c.status);
    EXPECT_EQ(Err().substr(0, std::string(c.err).size()), c.err);
    EXPECT_FALSE(fs::exists(theme));
  }
}

}  // namespace
