// SPDX-License-Identifier: GPL-2.0-or-later
// zarn-fontgen: writes the built-in font files from GNU Unifont, or draws the
// built-in fonts into a PNG sheet.
//
//   zarn-fontgen [--unifont FILE] OUTDIR
//       writes OUTDIR/jamo.fnt, symbol.fnt, single.fnt and ks2johab.tbl and
//       prints how well the jamo font reproduces Unifont's syllables.
//   zarn-fontgen [--unifont FILE] --sheet FILE.png
//       draws the fonts built into this program (every syllable through
//       hantext::ComposeGlyph), marks the pixels that differ from Unifont and
//       prints the fit of the built-in jamo font.
//   zarn-fontgen --version
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

#include "core/version.h"
#include "hantext/glyph.h"
#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/sheet.h"
#include "tools/fontgen/tables.h"
#include "tools/fontgen/unifont.h"

namespace {

constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
}

void WriteFonts(const fontgen::Unifont& font, const std::string& dir) {
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/jamo.fnt", fontgen::FitJamoFont(font));
  WriteFile(dir + "/symbol.fnt", fontgen::BuildSymbolPage(font));
  WriteFile(dir + "/single.fnt", fontgen::BuildSingleByteFont(font));
  WriteFile(dir + "/ks2johab.tbl", fontgen::BuildConversionTable());
}

void DrawSheet(const fontgen::Unifont& font, const std::string& path) {
  fontgen::PrintFit("built-in jamo font", fontgen::MeasureFit(font, [](int s) {
                      hantext::Glyph g{};
                      hantext::ComposeGlyph(fontgen::SyllableJohab(s), g);
                      return g;
                    }));
  fontgen::WriteSheet(path, font);
}

int Usage() {
  std::fprintf(stderr,
               "usage: zarn-fontgen [--unifont FILE] OUTDIR\n"
               "       zarn-fontgen [--unifont FILE] --sheet FILE.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn-fontgen")) return 0;
  std::string unifont = kDefaultUnifont;
  std::string sheet;
  std::string outDir;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if ((arg == "--unifont" || arg == "--sheet") && k + 1 < argc) {
      (arg == "--unifont" ? unifont : sheet) = argv[++k];
    } else if (!arg.empty() && arg[0] != '-' && outDir.empty()) {
      outDir = arg;
    } else {
      return Usage();
    }
  }
  if (sheet.empty() == outDir.empty()) return Usage();
  try {
    const fontgen::Unifont font = fontgen::ReadUnifont(unifont);
    if (sheet.empty()) {
      WriteFonts(font, outDir);
    } else {
      DrawSheet(font, sheet);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
