#include "processing/LocalStyleFormatter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/spellcheck/FakeSpellChecker.h"
#include "platform/spellcheck/HunspellSpellChecker.h"

namespace zorel {
namespace {

using platform::FakeSpellChecker;
using platform::HunspellSpellChecker;

// Every test states its own checker and thread; the defaults come back after.
class LocalStyleFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override { LocalStyleFormatter::setMainThreadCheck([] { return true; }); }
  void TearDown() override {
    LocalStyleFormatter::setSpellChecker(nullptr);
    LocalStyleFormatter::setMainThreadCheck([] { return false; });
  }
  static bool hunspellInstalled() {
    return std::filesystem::exists(std::string(HunspellSpellChecker::kSystemDictionaryDirectory) + "/en_US.dic");
  }
  static std::string fmt(std::string_view text, WritingStyle style, const std::vector<std::string>& terms = {}) {
    return LocalStyleFormatter::format(text, style, terms);
  }
};

TEST_F(LocalStyleFormatterTest, StandardAndEmptyTextsAreUnchanged) {
  LocalStyleFormatter::setSpellChecker(std::make_shared<FakeSpellChecker>());
  EXPECT_EQ(fmt("Hello.  World\t\n", WritingStyle::standard), "Hello.  World\t\n");
  for (auto style : kAllWritingStyles) EXPECT_EQ(fmt("", style), "");
  EXPECT_EQ(fmt("  Hi,\tthere.\n\nBye.  ", WritingStyle::excited), "  Hi,\tthere!\n\nBye!  ");
  EXPECT_EQ(fmt("...  ---", WritingStyle::casual), "...  ---");
}

TEST_F(LocalStyleFormatterTest, CasualExamplesAgainstHunspell) {
  if (!hunspellInstalled()) GTEST_SKIP() << "hunspell-en-us is not installed (scripts/setup installs it)";
  LocalStyleFormatter::setSpellChecker(std::make_shared<HunspellSpellChecker>());
  const struct {
    const char* input;
    const char* expected;
    std::vector<std::string> terms = {};
  } cases[] = {
      {"Hey, I think I'm ready. See you soon.", "hey i think i'm ready. see you soon"},
      {"Meet me at 3:30.", "meet me at 3:30."},
      {"Paris is lovely. We loved Paris.", "Paris is lovely. we loved Paris"},
      {"Paris is lovely.", "Paris is lovely"},
      {"NASA launched. iPhone sales grew.", "NASA launched. iPhone sales grew"},
      {"Hi, Bob, how are you", "hi Bob, how are you"},
      {"We said hi, then left", "we said hi, then left"},
      {"Hello,", "hello,"},
      {"Pack the bags etc.", "pack the bags etc."},
      {"We are done!", "we are done!"},
      {"Is it done?", "is it done?"},
      {"Call Dr. Smith today.", "call Dr. Smith today"},
      {"Dev Team, ready. Dev Team, go.", "Dev Team, ready. Dev Team, go", {"Dev Team"}},
      {"I\u2019m here. A plan.", "i\u2019m here. a plan"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(c.input, WritingStyle::casual, c.terms), c.expected) << c.input;
}

TEST_F(LocalStyleFormatterTest, CasualSpellCheckCache) {
  auto fake = std::make_shared<FakeSpellChecker>(std::set<std::string, std::less<>>{"see", "hey"});
  LocalStyleFormatter::setSpellChecker(fake);
  EXPECT_EQ(fmt("See it. Zorel works. See it.", WritingStyle::casual), "see it. Zorel works. see it");
  EXPECT_EQ(fake->queryCount(), 2);  // "see" answered from the cache the second time
  EXPECT_EQ(fmt("See it.", WritingStyle::casual), "see it");
  EXPECT_EQ(fake->queryCount(), 2);

  // The cache holds at most 512 answers: storing one more empties it first.
  LocalStyleFormatter::setSpellChecker(fake);  // a new checker starts with an empty cache
  const int start = fake->queryCount();
  for (int k = 0; k < 512; ++k) fmt("Word" + std::to_string(k) + "x ok", WritingStyle::casual);
  EXPECT_EQ(fake->queryCount(), start + 512);
  fmt("Word0x ok", WritingStyle::casual);
  EXPECT_EQ(fake->queryCount(), start + 512);  // still cached
  fmt("Another ok", WritingStyle::casual);     // the 513th answer: cache emptied, then stored
  EXPECT_EQ(fake->queryCount(), start + 513);
  fmt("Word0x ok", WritingStyle::casual);
  EXPECT_EQ(fake->queryCount(), start + 514);
  fmt("Another ok", WritingStyle::casual);
  EXPECT_EQ(fake->queryCount(), start + 514);
}

TEST_F(LocalStyleFormatterTest, CasualOffTheMainThreadNeverAsks) {
  auto fake = std::make_shared<FakeSpellChecker>();
  LocalStyleFormatter::setSpellChecker(fake);
  LocalStyleFormatter::setMainThreadCheck([] { return false; });
  std::string out;
  std::thread([&] { out = fmt("Zorel works. Great.", WritingStyle::casual); }).join();
  EXPECT_EQ(out, "zorel works. great");
  EXPECT_EQ(fake->queryCount(), 0);
}

TEST_F(LocalStyleFormatterTest, Excited) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"Great job. See you soon.", "Great job! See you soon!"},
      {"It costs 5 dollars. and more", "It costs 5 dollars. and more"},
      {"Meet Dr. Smith", "Meet Dr. Smith"},
      {"Wait... Really?", "Wait... Really?"},
      {"Done (see notes.)", "Done (see notes.)"},
      {"Visit example.com.", "Visit example.com."},
      {"One. 2 more", "One. 2 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(c.input, WritingStyle::excited), c.expected) << c.input;
}

TEST_F(LocalStyleFormatterTest, Formal) {
  const struct {
    const char* input;
    const char* expected;
    std::vector<std::string> terms = {};
  } cases[] = {
      {"I can't go, they're busy and I\u2019m tired.", "I cannot go, they are busy and I am tired."},
      {"DON'T", "DON'T"},
      {"Don't (don't) You're", "Do not (do not) You are"},
      {"i'm here", "I am here"},
      {"no apostrophe here", "no apostrophe here"},
      {"Play Don't Stop now, don't wait", "Play Don't Stop now, do not wait", {"Don't Stop"}},
      {"see @don't", "see @don't"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(c.input, WritingStyle::formal, c.terms), c.expected) << c.input;
}

}  // namespace
}  // namespace zorel
