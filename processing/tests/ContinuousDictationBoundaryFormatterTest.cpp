#include "processing/ContinuousDictationBoundaryFormatter.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using F = ContinuousDictationBoundaryFormatter;

TEST(ContinuousDictationBoundaryFormatter, CoreText) {
  EXPECT_EQ(F::coreText(" \t  ", false), "");
  EXPECT_EQ(F::coreText("", true), "");
  EXPECT_EQ(F::coreText("  hello\n", false), "hello\n");
  EXPECT_EQ(F::coreText("  hello \t", true), "  hello");
  EXPECT_EQ(F::coreText("\u00A0x\u00A0", false), "x");
}

TEST(ContinuousDictationBoundaryFormatter, SentenceStartAndLineBreaks) {
  EXPECT_TRUE(F::isSentenceStart(std::string(), 0));
  EXPECT_FALSE(F::isSentenceStart(std::string(), 3));
  EXPECT_FALSE(F::isSentenceStart(std::string(), std::nullopt));
  EXPECT_FALSE(F::isSentenceStart(std::nullopt, 0));
  EXPECT_TRUE(F::isSentenceStart(std::string("He said \"done.\"  "), 5));
  EXPECT_TRUE(F::isSentenceStart(std::string("Really?) "), 5));
  EXPECT_FALSE(F::isSentenceStart(std::string("first,"), 5));
  EXPECT_FALSE(F::isSentenceStart(std::string("line\n"), 5));
  EXPECT_TRUE(F::endsWithLineBreak(std::string("line\n \t")));
  EXPECT_TRUE(F::isSentenceStart(std::string("line\n\n"), 5));
  EXPECT_TRUE(F::isSentenceStart(std::string("line\r\n \r\n "), 5));
  EXPECT_TRUE(F::isSentenceStart(std::string("\u6587\u3002"), 2));
  EXPECT_FALSE(F::endsWithLineBreak(std::string("line")));
  EXPECT_FALSE(F::endsWithLineBreak(std::string("  ")));
  EXPECT_FALSE(F::endsWithLineBreak(std::nullopt));
}

TEST(ContinuousDictationBoundaryFormatter, Joins) {
  const struct {
    const char* before;
    const char* text;
    bool leading;
  } leading[] = {
      {"hello", "world", true},
      {"", "world", false},
      {"hello ", "world", false},
      {"\u6587", "\u5B57", false},
      {"\u6587\u3002", "\u5B57", false},
      {"hello", ", then", false},
      {"hello", ") then", false},
      {"hello", "'s car", false},
      {"hello", "'sup'", false},      // a plain prefix test: counts as a contraction
      {"hello", "'quoted' word", true},
      {"hello", "'", false},
      {"say", "\"", false},
      {"(", "word", false},
      {"say \"", "word", false},
      {"say '", "word", false},
      {"it's", "word", true},
      {"see github.com/org.", "readme", false},
      {"mail me@host.", "com", false},
      {"The end.", "Next", true},
      {"path", "/", false},
      {"C:", "\\Users", false},
      {"dir/sub", "/x", false},
      {"word", "/x", true},
      {"snake", "_case", false},
      {"tag", "@", false},
      {"#", "channel", false},
      {"file", ".txt", false},
      {"file", ". Next", false},  // a full stop attaches
      {"well-", "known", false},
  };
  for (const auto& c : leading)
    EXPECT_EQ(F::needsLeadingSpace(c.before, c.text), c.leading) << c.before << "|" << c.text;

  const struct {
    const char* text;
    const char* after;
    bool trailing;
  } trailing[] = {
      {"hello", "world", true},
      {"hello", "", false},
      {"hello", " world", false},
      {"\u6587", "\u5B57", false},
      {"\u6587\u3002", "\u5B57", true},
      {"hello", ".", false},
      {"call (", "me", false},
      {"say \"", "hi", false},
      {"it's", "x", true},
      {"path/", "x", false},
  };
  for (const auto& c : trailing)
    EXPECT_EQ(F::needsTrailingSpace(c.text, c.after), c.trailing) << c.text << "|" << c.after;
}

TEST(ContinuousDictationBoundaryFormatter, LeadingCase) {
  const std::string clip = "\u27E6clip\u27E7";
  const struct {
    const char* text;
    bool lowercase;
    const char* expected;
  } cases[] = {
      {"hello there", false, "Hello there"},
      {"iPhone is here", false, "iPhone is here"},
      {"\u00DFtraße", false, "SStraße"},
      {"\"quoted\" text", false, "\"Quoted\" text"},
      {"The end", true, "the end"},
      {"THE end", true, "THE end"},
      {"Paris is nice", true, "Paris is nice"},
      {"Hello there", true, "Hello there"},
      {"www.example.com is up", false, "www.example.com is up"},
      {"@name hi", false, "@name hi"},
      {"file.txt ok", false, "file.txt ok"},
      {"http://x", false, "http://x"},
      {"kubectl apply", false, "kubectl apply"},  // protected below
      {"   ", false, "   "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(F::adjustLeadingCase(c.text, c.lowercase, {"Kubectl"}, clip), c.expected) << c.text;
  EXPECT_EQ(F::adjustLeadingCase(clip + " and more", false, {}, clip), clip + " and more");
  EXPECT_EQ(F::adjustLeadingCase("kubectlx apply", false, {"kubectl"}, std::nullopt), "Kubectlx apply");
}

TEST(ContinuousDictationBoundaryFormatter, ContextAvailabilityEquality) {
  using CA = F::ContextAvailability;
  TextBoxContext a{std::string("x"), std::nullopt, std::nullopt, 1, 0};
  EXPECT_EQ(CA(F::Available{a}), CA(F::Available{a}));
  EXPECT_NE(CA(F::Available{a}), CA(F::Available{TextBoxContext{}}));
  EXPECT_EQ(CA(F::Stale{}), CA(F::Stale{}));
  EXPECT_NE(CA(F::Stale{}), CA(F::Unavailable{}));
}

}  // namespace
}  // namespace zorel
