// Types dictionary words into the automaton and into libhangul's two-set
// keyboard and compares the syllables.
#include <gtest/gtest.h>
#include <hangul.h>

#include <cstdio>
#include <memory>

#include "display/display.h"
#include "display/headless.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "htget/compose.h"
#include "two_set_words.h"

namespace {

std::vector<display::ScriptStep> Typing(const std::vector<twoset::Word>& words) {
  std::vector<display::ScriptStep> steps;
  auto press = [&](char c, std::uint8_t shift) {
    steps.push_back({display::ScriptStep::Kind::Key, {std::string(1, c), shift}, 0, {}});
  };
  for (const twoset::Word& word : words) {
    for (char key : word.strokes) press(key, key >= 'A' && key <= 'Z' ? 0x02 : 0);
    press(' ', 0);
  }
  return steps;
}

// ComposeKey's syllables up to the blank that ends the word, as UTF-8.
std::string ComposeWord() {
  std::string johab;
  for (;;) {
    const std::string r = htget::ComposeKey(15, 1, 80, 0, 0, 0);
    if (r == " ") return hantext::JohabToUtf8(johab);
    johab += r;
  }
}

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
  ASSERT_GE(compared.size(), 2000u);

  display::HeadlessBackend backend(Typing(compared));
  display::UseBackend(&backend);
  display::SetGraphicsMode();
  hantext::ResetTextState();
  hantext::SetOpaqueBackground(1);
  htget::ResetComposition();
  htget::LoadHangulTables();
  htget::SetInputMode(-1);

  std::unique_ptr<HangulInputContext, void (*)(HangulInputContext*)> context(hangul_ic_new("2"),
                                                                              hangul_ic_delete);
  ASSERT_TRUE(context);
  long agree = 0, asWritten = 0;
  for (const twoset::Word& word : compared) {
    const std::string ours = ComposeWord();
    const std::string theirs = twoset::ComposeWithLibhangul(context.get(), word.strokes);
    EXPECT_EQ(ours, theirs) << word.utf8 << " typed as " << word.strokes;
    agree += ours == theirs;
    asWritten += ours == word.utf8;
  }
  std::printf("words compared %zu, agreeing %ld, composed as written %ld, left out by design %ld\n",
              compared.size(), agree, asWritten, left);
  RecordProperty("compared", static_cast<int>(compared.size()));
  RecordProperty("agreeing", static_cast<int>(agree));
}

}  // namespace
