// SPDX-License-Identifier: GPL-2.0-or-later
// zarn-fontgen: writes the built-in font files from GNU Unifont, draws the
// built-in fonts into a PNG sheet, or counts how often each syllable occurs
// in a dictionary's words.
//
//   zarn-fontgen [--unifont FILE] [--counts FILE] OUTDIR
//       writes OUTDIR/jamo.fnt, symbol.fnt, single.fnt and ks2johab.tbl and
//       prints how well the jamo font reproduces Unifont's syllables; the
//       jamo fit weighs each syllable by the counts table.
//   zarn-fontgen [--unifont FILE] [--counts FILE] --sheet FILE.png
//       draws the fonts built into this program (every syllable through
//       hantext::ComposeGlyph), marks the pixels that differ from Unifont,
//       draws the most frequent syllables large beside Unifont's and prints
//       the fit of the built-in jamo font.
//   zarn-fontgen [--dictionary FILE.dic] --count-syllables FILE
//       writes the counts table from a hunspell dictionary's words.
//   zarn-fontgen [--unifont FILE] [--counts FILE] --bound-model FILE.lp
//       writes the integer program whose optimum bounds how many counted
//       occurrences any jamo font with clean glyphs can draw exactly (solve
//       it with, for example, `cbc FILE.lp solve solu FILE.sol`).
//   zarn-fontgen --version
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

#include "core/standard_output.h"
#include "core/version.h"
#include "hantext/glyph.h"
#include "tools/fontgen/counts.h"
#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/sheet.h"
#include "tools/fontgen/tables.h"
#include "tools/fontgen/unifont.h"

namespace {

constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";
constexpr const char* kDefaultDictionary = "/usr/share/hunspell/ko.dic";

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
}

void WriteFonts(const fontgen::Unifont& font, const fontgen::SyllableCounts& counts, const std::string& dir) {
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/jamo.fnt", fontgen::FitJamoFont(font, counts));
  WriteFile(dir + "/symbol.fnt", fontgen::BuildSymbolPage(font));
  WriteFile(dir + "/single.fnt", fontgen::BuildSingleByteFont(font));
  WriteFile(dir + "/ks2johab.tbl", fontgen::BuildConversionTable());
}

hantext::Glyph BuiltIn(int s) {
  hantext::Glyph g{};
  hantext::ComposeGlyph(fontgen::SyllableJohab(s), g);
  return g;
}

void DrawSheet(const fontgen::Unifont& font, const fontgen::SyllableCounts& counts, const std::string& path) {
  fontgen::PrintFit("built-in jamo font", fontgen::MeasureFit(font, counts, BuiltIn));
  fontgen::WriteSheet(path, font, counts);
}

int Usage() {
  std::fprintf(stderr,
               "usage: zarn-fontgen [--unifont FILE] [--counts FILE] OUTDIR\n"
               "       zarn-fontgen [--unifont FILE] [--counts FILE] --sheet FILE.png\n"
               "       zarn-fontgen [--dictionary FILE.dic] --count-syllables FILE\n"
               "       zarn-fontgen [--unifont FILE] [--counts FILE] --bound-model FILE.lp\n");
  return 2;
}

int Start(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn-fontgen")) return 0;
  std::string unifont = kDefaultUnifont;
  std::string counts = ZARN_SYLLABLE_COUNTS;
  std::string dictionary = kDefaultDictionary;
  std::string sheet, countOut, model, outDir;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    std::string* value = arg == "--unifont"           ? &unifont
                         : arg == "--counts"          ? &counts
                         : arg == "--dictionary"      ? &dictionary
                         : arg == "--sheet"           ? &sheet
                         : arg == "--count-syllables" ? &countOut
                         : arg == "--bound-model"     ? &model
                                                      : nullptr;
    if (value && k + 1 < argc) {
      *value = argv[++k];
    } else if (!value && !arg.empty() && arg[0] != '-' && outDir.empty()) {
      outDir = arg;
    } else {
      return Usage();
    }
  }
  if (!sheet.empty() + !countOut.empty() + !model.empty() + !outDir.empty() != 1) return Usage();
  try {
    if (!countOut.empty()) {
      fontgen::WriteSyllableCounts(countOut, fontgen::CountDictionarySyllables(dictionary),
                                   "hunspell-ko's " + std::filesystem::path(dictionary).filename().string());
      return 0;
    }
    const fontgen::Unifont font = fontgen::ReadUnifont(unifont);
    const fontgen::SyllableCounts table = fontgen::ReadSyllableCounts(counts);
    if (!model.empty()) {
      std::ofstream out(model);
      fontgen::WriteExactnessModel(out, font, table);
      out.close();
      if (!out) throw std::runtime_error(model + ": cannot write");
    } else if (sheet.empty()) {
      WriteFonts(font, table, outDir);
    } else {
      DrawSheet(font, table, sheet);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

// Whatever the run wrote on standard output must have arrived.
int main(int argc, char** argv) { return core::EndWithOutputChecked("zarn-fontgen", Start(argc, argv)); }
