#include "processing/VoiceCommandParser.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using Result = VoiceCommandParser::ParseResult;
const std::string kClip(VoiceCommandParser::kClipboardPlaceholder);

TEST(VoiceCommandParser, Parse) {
  const struct {
    const char* input;
    bool pressEnterEnabled, pasteEnabled;
    Result expected;
  } cases[] = {
      {"Thanks, press enter", true, true, {"Thanks", true, 0}},
      {"Message sent. Press enter.", true, true, {"Message sent.", true, 0}},
      {"  Thanks; hit return!  ", true, true, {"Thanks", true, 0}},
      {"Done press enter", true, true, {"Done press enter", false, 0}},
      {"The screen says: press enter", true, true, {"The screen says: press enter", false, 0}},
      {"To continue, press enter", true, true, {"To continue, press enter", false, 0}},
      {"If the dialog asks, press enter", true, true, {"If the dialog asks, press enter", false, 0}},
      {"For example, hit return", true, true, {"For example, hit return", false, 0}},
      {"Please don't, press enter", true, true, {"Please don't, press enter", false, 0}},
      {"I wrote it, press enter", true, true, {"I wrote it", true, 0}},
      {"Here it is, paste clipboard, press enter", true, true, {"Here it is " + kClip, true, 1}},
      {"Here it is, paste clipboard, press enter", false, true, {"Here it is, paste clipboard, press enter", false, 0}},
      {"Here it is, press enter, paste clipboard", true, false, {"Here it is, press enter, paste clipboard", false, 0}},
      {"hello. press enter, press enter", true, true, {"hello. press enter", true, 0}},
      {"Look, paste my clipboard, paste clipboard", true, true, {"Look " + kClip + " " + kClip, false, 2}},
      {"paste clipboard", true, true, {kClip, false, 1}},
      {"Line one\npress enter", true, true, {"Line one", true, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VoiceCommandParser::parse(c.input, c.pressEnterEnabled, c.pasteEnabled), c.expected) << c.input;
}

TEST(VoiceCommandParser, SentenceClauses) {
  EXPECT_EQ(VoiceCommandParser::sentenceClauses("Meet at 3:30, then call: Bob \xE2\x80\x94 later"),
            (std::vector<std::string>{"Meet at 3:30", "then call", "Bob", "later"}));
  EXPECT_TRUE(VoiceCommandParser::sentenceClauses(" ,;\n ").empty());
}

TEST(VoiceCommandParser, ResolveClipboardPlaceholder) {
  using R = VoiceCommandParser::ResolvedPlaceholder;
  EXPECT_EQ(VoiceCommandParser::resolveClipboardPlaceholder("See " + kClip, std::string("the notes")),
            (R{"See the notes", false}));
  EXPECT_EQ(VoiceCommandParser::resolveClipboardPlaceholder("See " + kClip, std::string()), (R{"See", true}));
  EXPECT_EQ(VoiceCommandParser::resolveClipboardPlaceholder(kClip + " and " + kClip, std::nullopt), (R{"and", true}));
  EXPECT_EQ(VoiceCommandParser::resolveClipboardPlaceholder(" plain ", std::nullopt), (R{" plain ", false}));
}

}  // namespace
}  // namespace zorel
