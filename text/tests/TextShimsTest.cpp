#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/RichText.h"
#include "text/WordCount.h"

namespace zorel {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(CountWords, CountsWordsNotSpacesOrPunctuation) {
  const std::vector<std::pair<std::string, std::int64_t>> table = {
      {"", 0},
      {"   ", 0},
      {"...!?", 0},
      {"hello", 1},
      {"Hello, world!", 2},
      {"don't stop", 2},
      {"pi is 3.14 today", 4},
      {"  leading and   trailing  ", 3},
      {"naïve café résumé", 3},
      {"line one\nline two", 4},
      {"e-mail re-send", 4},
  };
  for (const auto& [text, expected] : table) EXPECT_EQ(countWords(text), expected) << '"' << text << '"';
}

TEST(CountWords, InvalidUtf8DoesNotCrashAndStillCountsTheWords) {
  EXPECT_EQ(countWords(std::string("abc \xff\xfe def")), 2);
}

TEST(PlainTextFromRichText, ExtractsBodyTextFromRtf) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {R"({\rtf1\ansi Hello}))", "Hello"},
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Helvetica;}}{\colortbl;\red255\green0\blue0;}\f0\fs24 Hi \b bold\b0  there\par next})",
       "Hi bold there\nnext"},
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93q\\'94}", "café “q”"},
      {R"({\rtf1 a\tab b\line c})", "a\tb\nc"},
      {R"({\rtf1 \{braces\} and \\ backslash})", "{braces} and \\ backslash"},
      {R"({\rtf1\uc1 smile \u9786? ok})", "smile ☺ ok"},
      {R"({\rtf1\uc0 x\u-10179\u-8704 y})", "x😀y"},
      {R"({\rtf1{\*\generator Riched20;}{\*\expandedcolortbl;;}visible})", "visible"},
      {"{\\rtf1\\ansi Line one\\\nLine two}", "Line one\nLine two"},
      {R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link text}}})", "link text"},
      {"  \n{\\rtf1 padded}", "padded"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}", "あい"},  // a double-byte code page
  };
  for (const auto& [rtf, expected] : table) {
    const auto text = plainTextFromRichTextData(bytes(rtf), false);
    ASSERT_TRUE(text.has_value()) << rtf;
    EXPECT_EQ(*text, expected) << rtf;
  }
}

TEST(PlainTextFromRichText, DataThatIsNotRtfGivesNone) {
  for (std::string_view bad : {"", "plain text", "<html>{\\rtf1 x}</html>", "{\\rtx1 y}"}) {
    EXPECT_FALSE(plainTextFromRichTextData(bytes(bad), false).has_value()) << bad;
  }
}

TEST(PlainTextFromRichText, RtfdFindsItsEmbeddedDocument) {
  std::string flat = "rtfd\x00\x00\x00\x03TXT.rtf";
  flat.push_back('\0');
  flat += "{\\rtf1 inside}";
  flat += std::string("\x00\x01image.png", 11);
  EXPECT_EQ(plainTextFromRichTextData(bytes(flat), true), "inside");
  EXPECT_FALSE(plainTextFromRichTextData(bytes("rtfd no document"), true).has_value());
  // As plain RTF the same bytes are rejected: the document must come first.
  EXPECT_FALSE(plainTextFromRichTextData(bytes(flat), false).has_value());
}

TEST(PlainTextFromRichText, TruncatedDocumentKeepsTheTextRead) {
  EXPECT_EQ(plainTextFromRichTextData(bytes(R"({\rtf1 cut off here)"), false), "cut off here");
}

}  // namespace
}  // namespace zorel
