// SPDX-License-Identifier: GPL-2.0-or-later
// Types dictionary words into the automaton and into libhangul's two-set
// keyboard and compares the syllables.
#include <gtest/gtest.h>
#include <hangul.h>

#include <cstdio>
#include <memory>

#include "display/headless.h"
#include "hantext/utf8.h"
#include "two_set_words.h"

namespace {

// Composes the same keystrokes twice and compares the results. One script types all kept words
// into the headless display, and the loop takes them back one at a time, so it must walk the words
// in script order. Only a disagreement with libhangul fails a word; a mismatch with the dictionary
// spelling is just counted.
TEST(AgainstLibhangul, DictionaryWordsComposeAlike) {
  std::vector<twoset::Word> compared;
  long left = 0;
  for (twoset::Word& word : twoset::LoadDictionaryWords(ZARN_KOREAN_DICTIONARY)) {
    if (twoset::DiffersByDesign(word)) {
      ++left;
    } else {
      compared.push_back(std::move(word));
    }
  }
  // Without this floor, an empty or mostly left-out word list would pass with little compared.
  ASSERT_GE(compared.size(), 2000u);

  display::HeadlessBackend backend(twoset::TypingScript(compared));
  display::UseBackend(&backend);
  twoset::PrepareComposeKey();

  // The deleter frees the context even when an assertion ends the test early.
  std::unique_ptr<HangulInputContext, void (*)(HangulInputContext*)> context(hangul_ic_new("2"), hangul_ic_delete);
  ASSERT_TRUE(context);
  long agree = 0, asWritten = 0;
  for (const twoset::Word& word : compared) {
    const std::string ours = hantext::JohabToUtf8(twoset::ComposeTypedWord());
    const std::string theirs = twoset::ComposeWithLibhangul(context.get(), word.strokes);
    EXPECT_EQ(ours, theirs) << word.utf8 << " typed as " << word.strokes;
    agree += ours == theirs;
    asWritten += ours == word.utf8;
  }
  std::printf("words compared %zu, agreeing %ld, composed as written %ld, left out by design %ld\n", compared.size(),
              agree, asWritten, left);
  RecordProperty("compared", static_cast<int>(compared.size()));
  RecordProperty("agreeing", static_cast<int>(agree));
}

}  // namespace
