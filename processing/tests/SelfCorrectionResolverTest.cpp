#include "processing/SelfCorrectionResolver.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

TEST(SelfCorrectionResolver, Examples) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"Let's meet on Tuesday, no wait, Wednesday.", "Let's meet on Wednesday."},
      {"Send it to John, sorry I mean to Mary", "Send it to Mary"},
      {"Go to the park, no wait, to the beach.", "Go to the beach."},
      {"go to the park no wait to the beach", "go to the park no wait to the beach"},
      {"I want blue, no wait, red.", "I want blue, no wait, red."},
      {"I went to the sto- store", "I went to the store"},
      {"I want the red- the blue one", "I want the blue one"},
      {"see you on Monday, actually Tuesday", "see you on Tuesday"},
      {"see you on Monday actually Tuesday", "see you on Monday actually Tuesday"},
      {"Book it for March, I mean April", "Book it for April"},
      {"Book it for march, I mean April", "Book it for march, I mean April"},
      {"meet at 3 pm, no, 4 pm tomorrow", "meet at 4 pm tomorrow"},
      {"Call 555, no, 556 now", "Call 556 now"},
      {"I have two, no, one apple", "I have two, no, one apple"},
      {"two, no, one.", "one."},
      {"we meet Tuesday night sorry I mean Wednesday night", "we meet Wednesday night"},
      {"Meet Tuesday, no, Wednesday at noon", "Meet Wednesday at noon"},
      {"Meet Tuesday, no, Wednesday we agreed", "Meet Tuesday, no, Wednesday we agreed"},
      {"It was not Monday, no, Tuesday", "It was not Monday, no, Tuesday"},
      {"Is it Monday? No, Tuesday.", "Is it Monday? No, Tuesday."},
      {"I told Anna, I mean Maria, about it", "I told Maria, about it"},
      {"Hi Anna, I mean Maria", "Hi Anna, I mean Maria"},
      {"meet (monday, no, tuesday) at noon", "meet (tuesday) at noon"},
      {"Meet (Monday, no, Tuesday) at noon", "Meet (Tuesday) at noon"},
      {"Hi Bob. Send the report tomorrow. Scratch that.", "Hi Bob."},
      {"Send the report tomorrow. Scratch that.", "Send the report tomorrow. Scratch that."},
      {"I like cats. I like dogs, scratch that, I like birds.", "I like cats. I like birds."},
      {"you can scratch that off the list", "you can scratch that off the list"},
      {"Note:\nI like cats, scratch that.", "Note."},
      {"The the cat sat", "The cat sat"},
      {"so We We need it", "so We We need it"},
      {"We, we need it", "We need it"},
      {"I want to I want to go home", "I want to go home"},
      {"we need we need we need more", "we need we need we need more"},
      {"call twenty twenty twenty twenty now", "call twenty twenty twenty twenty now"},
      {"  hello the the world  ", "hello the world"},
      {"Line one\nthe the end", "Line one\nthe end"},
      {"Ping \u27E6clip\u27E7 no, \u27E6clip\u27E7 now", "Ping \u27E6clip\u27E7 no, \u27E6clip\u27E7 now"},
      {"", ""},
      {"  word  ", "  word  "},
      {"He said \"I like it, scratch that", "He said \"I like it, scratch that"},
      {"The sign says: scratch that. Then go", "The sign says: scratch that. Then go"},
      {"Please delete that, the old file", "Please delete that, the old file"},
  };
  for (const auto& c : cases) EXPECT_EQ(SelfCorrectionResolver::resolve(c.input), c.expected) << c.input;
}

TEST(SelfCorrectionResolver, TextWithoutCorrectionIsUntouched) {
  for (const char* s : {"  keep\tthis   spacing \n ", "No cue here, really.", "a b"})
    EXPECT_EQ(SelfCorrectionResolver::resolve(s), s);
}

}  // namespace
}  // namespace zorel
