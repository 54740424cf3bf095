#include "speech/tts/text/SayAsInterpreter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brannowick;

TEST(SayAsInterpreter, Cases) {
    struct Case {
        const char* content;
        const char* kind;
        std::optional<std::string> format;
        const char* expected;
    } cases[] = {
        {"ABC", "characters", {}, "A B C"},
        {"a b", "CHARACTERS", {}, "a   b"},
        {"ok", "spell-out", {}, "o k"},
        {"42", " Cardinal ", {}, "forty-two"},
        {"1,000", "cardinal", {}, "one thousand"},
        {"3.5", "number", {}, "thirty-five"},
        {"12-34", "cardinal", {}, "12-34"},
        {"forty", "cardinal", {}, "forty"},
        {"-7", "cardinal", {}, "minus seven"},
        {"+7", "cardinal", {}, "seven"},
        {"101", "cardinal", {}, "one hundred one"},
        {"1234", "cardinal", {}, "one thousand two hundred thirty-four"},
        {"99999999999999999999", "cardinal", {}, "99999999999999999999"},
        {"-3rd", "ordinal", {}, "third"},
        {"21", "ordinal", {}, "twenty-first"},
        {"111", "ordinal", {}, "one hundred eleventh"},
        {"112", "ordinal", {}, "one hundred twelfth"},
        {"0", "ordinal", {}, "zeroth"},
        {"20", "ordinal", {}, "twentieth"},
        {"24", "ordinal", {}, "twenty-fourth"},
        {"100", "ordinal", {}, "one hundredth"},
        {"52", "ordinal", {}, "fifty-second"},
        {"33", "ordinal", {}, "thirty-third"},
        {"45", "ordinal", {}, "forty-fifth"},
        {"68", "ordinal", {}, "sixty-eighth"},
        {"79", "ordinal", {}, "seventy-ninth"},
        {"first", "ordinal", {}, "first"},
        {"'99", "year", {}, "ninety-nine"},
        {" MMXX ", "year", {}, " MMXX "},
        {"1999", "year", {}, "nineteen ninety-nine"},
        {"2000", "year", {}, "two thousand"},
        {"1900", "year", {}, "nineteen hundred"},
        {"3000", "year", {}, "thirty hundred"},
        {"2005", "year", {}, "two thousand five"},
        {"1905", "year", {}, "nineteen oh five"},
        {"2024", "year", {}, "twenty twenty-four"},
        {"1066", "year", {}, "ten sixty-six"},
        {"007", "digits", {}, "zero zero seven"},
        {"abc", "digits", {}, ""},
        {"(555) 123-4567", "telephone", {}, "five five five one two three four five six seven"},
        {"12/25/2024", "date", {}, "December twenty-fifth twenty twenty-four"},
        {"25.12.2024", "date", "dmy", "twenty-fifth December twenty twenty-four"},
        {"2024-12-25", "date", "YMD", "twenty twenty-four December twenty-fifth"},
        {"13/01/2024", "date", {}, "13/01/2024"},
        {"2/30", "date", "md", "February thirtieth"},
        {"30/2", "date", "dm", "thirtieth February"},
        {"1984", "date", "y", "nineteen eighty-four"},
        {"7", "date", "m", "July"},
        {"3", "date", "d", "third"},
        {"2/30", "date", {}, "2/30"},
        {"12/25/2024", "date", "weird", "December twenty-fifth twenty twenty-four"},
        {"no date", "date", {}, "no date"},
        {"3'25\"", "time", {}, "three minutes twenty-five seconds"},
        {"1'", "time", {}, "one minute"},
        {"1\"", "time", {}, "one second"},
        {"0'0\"", "time", {}, "0'0\""},
        {"9:00", "time", {}, "nine o'clock"},
        {"7:05", "time", {}, "seven oh five"},
        {"14:45", "time", {}, "fourteen forty-five"},
        {"12:30:15", "time", {}, "twelve thirty"},
        {"3:05 PM", "time", {}, "3:05 PM"},
        {"noon", "time", {}, "noon"},
        {"1 1/2", "fraction", {}, "one and one half"},
        {"2+3/4", "fraction", {}, "two and three quarters"},
        {"1/0", "fraction", {}, "1/0"},
        {"3/4", "fraction", {}, "three quarters"},
        {"1/4", "fraction", {}, "one quarter"},
        {"2/2", "fraction", {}, "two halves"},
        {"3/5", "fraction", {}, "three fifths"},
        {"1/3", "fraction", {}, "one third"},
        {"7/100", "fraction", {}, "seven one hundredths"},
        {" $5 ", "currency", {}, " $5 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SayAsInterpreter::interpret(c.content, c.kind, c.format), c.expected) << c.content << " as " << c.kind;
}

TEST(SayAsInterpreter, SpellOutCoversTheWholeInt64Range) {
    EXPECT_EQ(SayAsInterpreter::cardinalWords(0), "zero");
    EXPECT_EQ(SayAsInterpreter::cardinalWords(999999999999999999),
              "nine hundred ninety-nine quadrillion nine hundred ninety-nine trillion nine hundred ninety-nine billion "
              "nine hundred ninety-nine million nine hundred ninety-nine thousand nine hundred ninety-nine");
    // From 10^18 on the English rules write grouped digits.
    EXPECT_EQ(SayAsInterpreter::cardinalWords(1000000000000000000), "1,000,000,000,000,000,000");
    EXPECT_EQ(SayAsInterpreter::cardinalWords(std::numeric_limits<int64_t>::max()), "9,223,372,036,854,775,807");
    EXPECT_EQ(SayAsInterpreter::cardinalWords(std::numeric_limits<int64_t>::min()), "minus 9,223,372,036,854,775,808");
    EXPECT_EQ(SayAsInterpreter::cardinalWords(-1000000000000000000), "minus 1,000,000,000,000,000,000");
    EXPECT_EQ(SayAsInterpreter::interpret("-9223372036854775808", "cardinal"), "minus 9,223,372,036,854,775,808");
}
