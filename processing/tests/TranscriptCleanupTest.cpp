#include "processing/TranscriptCleanup.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

TEST(TranscriptCleanup, RemovesFillersAndRepairsSpacing) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"Um, so we went.", "So we went."},
      {"Um, uh, so we went.", "So we went."},
      {"I think, uh, we should go.", "I think, we should go."},
      {"Uh-uh, that's wrong.", "That's wrong."},
      {"The hummus was good", "The hummus was good"},
      {"yeah-um", "yeah-um"},
      {"um uh", ""},
      {"mm", "mm"},
      {"mmm", ""},
      {"Ummm, hmmm, mm-hmm okay", "Okay"},
      {"We went. Uhh the end", "We went. The end"},
      {"so um iPhone", "so iPhone"},
      {"Well, uh.", "Well."},
      {"first line  \t\n  um second", "first line\nsecond"},
      {"Hello. Um, iPhone is here", "Hello. iPhone is here"},
      {"list: um", "list"},
      {"snake_um and um_snake", "snake_um and um_snake"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranscriptCleanup::removeFillers(c.input), c.expected) << c.input;
}

TEST(TranscriptCleanup, TextWithoutFillerIsReturnedByteForByte) {
  for (const char* s : {"", "two  spaces , and\t tabs \n kept ", "no change here.", "  padded  "})
    EXPECT_EQ(TranscriptCleanup::removeFillers(s), s);
}

TEST(TranscriptCleanup, MessagingContext) {
  EXPECT_EQ(lowercasedJoinedContext(std::string("Microsoft Teams"), std::nullopt), "microsoft teams");
  EXPECT_EQ(lowercasedJoinedContext(std::string("Slack"), std::string("com.tinyspeck.Slack")),
            "slack com.tinyspeck.slack");
  EXPECT_EQ(lowercasedJoinedContext(std::string(""), std::string("X")), " x");
  EXPECT_EQ(lowercasedJoinedContext(std::nullopt, std::nullopt), "");
  EXPECT_TRUE(mentionsMessagingApp("microsoft teams"));
  EXPECT_FALSE(mentionsMessagingApp("team chat"));
  EXPECT_TRUE(mentionsMessagingApp("frontier"));
  EXPECT_FALSE(mentionsMessagingApp("Slack"));  // callers pass lower-cased text
}

}  // namespace
}  // namespace zorel
