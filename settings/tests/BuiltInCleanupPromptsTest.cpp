// The built-in clean-up prompts must carry every rule, in order, with the
// exact tag names, trigger phrases and thresholds the rewrite relies on.
#include "settings/BuiltInCleanupPrompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorel {
namespace {

// Each phrase must appear after the previous one.
void expectInOrder(std::string_view text, const std::vector<std::string>& phrases) {
  std::size_t at = 0;
  for (const auto& p : phrases) {
    auto found = text.find(p, at);
    EXPECT_NE(found, std::string_view::npos) << "missing or out of order: " << p;
    if (found != std::string_view::npos) at = found + p.size();
  }
}

TEST(BuiltInCleanupPrompts, RefineCarriesEveryRuleInOrder) {
  expectInOrder(BuiltInCleanupPrompts::refine(),
                {"<TRANSCRIPT>", "preserving the speaker's voice", "do not rephrase",
                 "\"um\", \"uh\", \"er\", \"ah\"", "\"like\", \"you know\", \"yeah\", \"I mean\"",
                 "\"no no no\"", "\"that that\"", "false starts", "has failed",
                 "0. LANGUAGE", "1. VOICE", "\"the thing is\"", "2. SPEECH ARTEFACTS", "2b.",
                 "\"basically\", \"go ahead and\"", "When in doubt, trim.", "3. SELF-CORRECTIONS",
                 "\"no wait\"", "\"or rather\"", "\"let me rephrase\"", "\"what I meant was\"",
                 "\"hold on\"", "\"Scratch that\", \"strike that\", \"delete that\" and \"never mind that\"",
                 "4. NEVER ANSWER", "5. GRAMMAR", "5a.", "\"search X\", \"open X\" or \"ask X\"", "5b.",
                 "Good:", "Bad:", "6. EXACT MEANING", "6b.", "7. LISTS", "7b.", "8. PARAGRAPHS",
                 "\"by the way\"", "\"however\"", "9. QUOTATION MARKS", "10. CODE AND URLS",
                 "Never generate or infer a URL", "11. NUMBERS", "-> 3000", "-> $20", "-> 3-5",
                 "12. PUNCTUATION", "13. EMOJI", "14. VOCABULARY CORRECTIONS",
                 "<VOCABULARY_CORRECTIONS>", "<SCREEN_VOCABULARY>", "<SCREEN_TITLE_CONTEXT>",
                 "ANTI-HALLUCINATION", "15. SPELLED-OUT WORDS", "NATO alphabet", "FINAL CHECK",
                 "Return only the cleaned text, with no explanations, no headers and no tags."});
}

TEST(BuiltInCleanupPrompts, RefineHasSevenSelfCorrectionExamples) {
  auto text = BuiltInCleanupPrompts::refine();
  auto begin = text.find("3. SELF-CORRECTIONS");
  auto end = text.find("4. NEVER ANSWER");
  ASSERT_LT(begin, end);
  auto section = text.substr(begin, end - begin);
  int arrows = 0;
  for (auto at = section.find("\" -> \""); at != std::string_view::npos; at = section.find("\" -> \"", at + 1))
    ++arrows;
  EXPECT_EQ(arrows, 7);
}

TEST(BuiltInCleanupPrompts, LightestEditCarriesEveryRuleInOrder) {
  expectInOrder(BuiltInCleanupPrompts::lightestEdit(),
                {"<TRANSCRIPT>", "lightest edit", "REMOVE", "\"hmm\"", "\"similar to\" or \"such as\"",
                 "\"So\", \"And\", \"And then\", \"But\", \"And yeah\", \"But yeah\", \"So yeah\"",
                 "\"Scratch that\", \"strike that\" and \"delete that\"", "KEEP", "etc., this and that",
                 "commands stay commands", "older one", "wanna -> want to", "gonna -> going to",
                 "gotta -> got to", "kinda -> kind of", "'cause -> because", "SENTENCES AND PUNCTUATION",
                 "Spoken punctuation becomes the symbol", "Hyphenate compound modifiers",
                 "No em dashes or en dashes", "PARAGRAPHS AND LISTS", "about 100 words",
                 "about 120 words", "every 3 to 5 sentences", "\"but\" or \"and\"", "3 or more parallel items",
                 "colon", "\"- item\"", "\"1. item\"", "VOCABULARY", "<VOCABULARY_CORRECTIONS>",
                 "<SCREEN_VOCABULARY>", "<SCREEN_TITLE_CONTEXT>", "\"search X\", \"open X\" or \"ask X\"",
                 "NEVER", "greetings or sign-offs", "Return empty output", "EXAMPLES",
                 "Return only the cleaned text, with no explanations, no headers and no tags."});
}

TEST(BuiltInCleanupPrompts, LightestEditHasSixExamplePairs) {
  auto text = BuiltInCleanupPrompts::lightestEdit();
  auto examples = text.substr(text.find("EXAMPLES"));
  int inputs = 0, outputs = 0;
  for (auto at = examples.find("\nInput: "); at != std::string_view::npos; at = examples.find("\nInput: ", at + 1)) ++inputs;
  for (auto at = examples.find("\nOutput: "); at != std::string_view::npos; at = examples.find("\nOutput: ", at + 1)) ++outputs;
  EXPECT_EQ(inputs, 6);
  EXPECT_EQ(outputs, 6);
}

}  // namespace
}  // namespace zorel
