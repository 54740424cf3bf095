// The German taggers and the number parser that turn spans away on a cheap
// screen against the same code without it: over every word run of the command-line sentences and
// over word soups rich in month, currency and abbreviation words (glued,
// upper-case and oddly spaced forms included), both must answer alike.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/Date.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/itn/de/Measure.h"
#include "textnorm/src/itn/de/Money.h"
#include "textnorm/src/itn/de/Ordinal.h"
#include "textnorm/src/itn/de/Whitelist.h"
#include "textnorm/src/lib/RuleHelpers.h"

namespace txnorm {
namespace {

using Tagger = std::optional<std::string> (*)(std::string_view);

struct Pair {
  const char* name;
  Tagger fast;
  Tagger reference;
};

const Pair kPairs[] = {
    {"whitelist", &itn_de_whitelist_tag, &itn_de_whitelist_tag_reference},
    {"date", &itn_de_date_tag, &itn_de_date_tag_reference},
    {"money", &itn_de_money_tag, &itn_de_money_tag_reference},
    {"cardinal", &itn_de_cardinal_tag, &itn_de_cardinal_tag_reference},
    {"measure", &itn_de_measure_tag, &itn_de_measure_tag_reference},
    {"ordinal", &itn_de_ordinal_tag, &itn_de_ordinal_tag_reference},
};

std::vector<std::string> split_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Every run of one to eight words of the text, joined with single blanks.
void add_word_runs(const std::string& text, std::vector<std::string>& spans) {
  const auto words = split_blanks(text);
  for (std::size_t from = 0; from < words.size(); ++from) {
    std::string span;
    for (std::size_t to = from; to < words.size() && to < from + 8; ++to) {
      if (to > from) span += ' ';
      span += words[to];
      spans.push_back(span);
    }
  }
}

std::vector<std::string> cli_sentences() {
  std::ifstream in(std::string(ZOREL_TEST_DATA_DIR) + "/cli_cases.txt");
  std::vector<std::string> sentences;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    sentences.push_back(line.substr(0, line.find('\t')));
  }
  return sentences;
}

// `answered` counts the spans each pair answered, the number parser last;
// `years` counts the texts the year reader answered.
void expect_same_answers(const std::vector<std::string>& spans, std::vector<std::size_t>& answered,
                         std::size_t& years) {
  for (std::size_t p = 0; p < std::size(kPairs); ++p) {
    for (const std::string& span : spans) {
      SCOPED_TRACE(std::string(kPairs[p].name) + " on \"" + span + "\"");
      auto reference = kPairs[p].reference(span);
      EXPECT_EQ(kPairs[p].fast(span), reference);
      answered[p] += reference.has_value();
    }
  }
  // The number parser every tagger reads with, on the span and on each of its
  // ends that the taggers cut off.
  for (const std::string& span : spans) {
    const std::string lower = std::string(de::LoweredSpan(span).text());
    for (std::string_view text : {std::string_view(lower), std::string_view(lower).substr(lower.find(' ') + 1),
                                  std::string_view(lower).substr(0, lower.rfind(' '))}) {
      SCOPED_TRACE("number parser on \"" + std::string(text) + "\"");
      auto reference = itn_de_cardinal_parse_reference(text);
      EXPECT_EQ(itn_de_cardinal_parse(text), reference);
      answered.back() += reference.has_value();
      EXPECT_EQ(de::first_word_may_start_number(text), de::first_word_may_start_number_reference(text));
      auto year = itn_de_year_value_reference(text);
      EXPECT_EQ(itn_de_year_value(text), year);
      years += year.has_value();
    }
  }
}

TEST(FastScreen, MatchesTheReferenceOnTheSentenceSpans) {
  const auto sentences = cli_sentences();
  ASSERT_FALSE(sentences.empty());
  std::vector<std::string> spans;
  for (const std::string& sentence : sentences) add_word_runs(sentence, spans);
  std::vector<std::size_t> answered(std::size(kPairs) + 1);  // the last: the number parser
  std::size_t years = 0;
  expect_same_answers(spans, answered, years);
  EXPECT_GT(years, 0u);
  // The sentences hold dates, amounts and numbers: the comparison must have seen answers.
  EXPECT_GT(answered[1], 0u);
  EXPECT_GT(answered[2], 0u);
  EXPECT_GT(answered[3], 0u);
  EXPECT_GT(answered.back(), 0u);
}

TEST(FastScreen, MatchesTheReferenceOnWordSoups) {
  const std::vector<std::string> vocabulary = {
      // number words, glued and apart
      "eins", "zwei", "drei", "fünf", "zwanzig", "neunundneunzig", "hundert", "tausend", "zweitausend",
      "neunzehn", "achtzig", "komma", "und", "minus", "millionen", "milliarde", "dreihundertfünfundzwanzig",
      // months, ordinals and decades
      "januar", "Februar", "MÄRZ", "märz", "mai", "Mai", "juni", "juli", "august", "dezember", "maien",
      "dritten", "ersten", "einunddreißigster", "achtziger", "neunziger", "jahre",
      // currencies and subunits, also glued to other words
      "euro", "Euro", "euros", "dollar", "dollars", "pfund", "cent", "cents", "pence", "penny",
      "millioneneuro", "xeuro", "dollarschein", "prozent", "zentimeter",
      // whitelist phrases and their parts
      "zum", "beispiel", "das", "heißt", "heisst", "so", "weiter", "beziehungsweise", "doktor", "Doktor",
      "professor", "mister", "miss", "misses", "nummer", "Nummer", "zumal",
      // other words, odd letters and white space
      "ich", "zahle", "uhr", "um", "am", "im", "der", "die", "Häuser", "İstanbul", "ΣΟΦΙΑ", "straße",
      "a\tb", "x\u00a0y", ",", "-",
      // units, whole and in parts, also glued and cut short
      "meter", "Kilometer", "pro", "stunde", "sekunde", "quadrat", "kubik", "gramm", "fuß", "volt",
      "minuten", "kilowattstunden", "zentimetern", "literweise", "s", "e",
      // ordinals after articles, in every ending
      "zwanzigste", "Hundertstem", "elftes", "dreizehnter", "zwölfte", "beim", "zum", "den", "erstem",
      // clock words, whole, glued and at the ends
      "Uhr", "uhrzeit", "vor", "nach", "halb", "viertel", "abends", "nachts", "vorher", "nachher", "utc",
      // address words, whole and glued
      "at", "punkt", "Punkt", "doppelpunkt", "punktet", "doppelpunktweise", "de", "com", "max", "b",
      // hyphenated, one-letter and non-ASCII first words before a year
      "neunzehn-achtzig", "-zwanzig", "zwei-", "x", "ü", "äh", "neunzehnhundert", "zwanzighundertzwölf"};
  std::mt19937_64 random(1217);
  std::vector<std::string> spans;
  for (int round = 0; round < 1500; ++round) {
    std::string span;
    for (int n = static_cast<int>(random() % 6) + 1; n > 0; --n) {
      if (!span.empty()) span += random() % 9 == 0 ? "  " : " ";
      span += vocabulary[random() % vocabulary.size()];
    }
    spans.push_back(span);
  }
  // Every word after a number and between two numbers, the places where the
  // taggers read their key words.
  const std::vector<std::string> numbers = {"zwei", "fünfzig", "dritter", "neunzehn achtzig", "hundert",
                                            "drei komma fünf", "fünf millionen"};
  for (const std::string& number : numbers) {
    for (const std::string& word : vocabulary) {
      spans.push_back(number + " " + word);
      spans.push_back(word + " " + number);
      spans.push_back(number + " " + word + " " + number);
      spans.push_back(number + " " + word + " und " + number + " cent");
    }
  }
  std::vector<std::size_t> answered(std::size(kPairs) + 1);  // the last: the number parser
  std::size_t years = 0;
  expect_same_answers(spans, answered, years);
  EXPECT_GT(years, 0u);
  for (std::size_t p = 0; p < std::size(kPairs); ++p) EXPECT_GT(answered[p], 0u) << kPairs[p].name;
  EXPECT_GT(answered.back(), 0u);
}

// The first-word screen on texts whose first two bytes are not plainly the
// first two of a word: hyphens, white space of every kind, lone letters and
// bytes that do not begin a character.
TEST(FastScreen, FirstWordScreenMatchesItsReferenceAtWordEdges) {
  const std::vector<std::string> texts = {
      "",          "z",           "zw",          "zwei",        "-zwei",      "z-wei",       "zw-",
      " zwei",     "z wei",       "\tzwei",      "zü",          "üb",         "ü",           "öl zwei",
      "x\u00a0y",  "z\u00a0wei",  "z\u3000wei",  "\u3000zwei",  "z\u2028",    "z\xc3",       "z\xc3(",
      "z\x80" "ab",   "\x80zwei",    "ab",          "hu",          "xy zwei",    "ZWEI",        "zwanzig"};
  std::size_t turned_away = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE("\"" + text + "\"");
    bool reference = de::first_word_may_start_number_reference(text);
    EXPECT_EQ(de::first_word_may_start_number(text), reference);
    turned_away += !reference;
  }
  EXPECT_GT(turned_away, 0u);
  EXPECT_LT(turned_away, texts.size());
}

// The word-at-a-time lowering against the byte-by-byte one: every ASCII byte
// at every place of an eight-byte word, with long ASCII runs before and after
// letters outside ASCII and the two letters mapped through the whole text.
TEST(FastScreen, WordwiseLoweringMatchesTheReference) {
  std::vector<std::string> texts = {"", "a", "ABCDEFGH", "abcdefgh", "ZWANZIG EURO UND", "Fünf MILLIONEN Euro",
                                    "ZWEI HUNDERT İSTANBUL", "GROSSES ΣΟΦΙΑ WORT", "@[`{AZaz@[`{AZaz"};
  for (int c = 1; c < 0x80; ++c) {
    for (std::size_t at = 0; at < 9; ++at) {
      std::string text = std::string(at, 'Q') + static_cast<char>(c) + "Xy-Ab Cd";
      texts.push_back(text);
      texts.push_back(text + "Ä" + text);
    }
  }
  std::size_t changed = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE("\"" + text + "\"");
    const std::string reference = de::lower_span_reference(text);
    EXPECT_EQ(de::lower_span(text), reference);
    changed += reference != text;
  }
  EXPECT_GT(changed, texts.size() / 2);
}

// The lower-cased text of a span stays the same while the object lives, however
// many other spans are lowered after it on the same thread.
TEST(LoweredSpanCache, KeepsTheTextOfEveryLiveSpan) {
  const std::vector<std::string> spoken = {"Erster MÄRZ", "Zwei Euro", "DOKTOR Müller", "Fünf Uhr",
                                           "Σ und İ",     "Neun Cent", "Mai ZWEITAUSEND"};
  const std::vector<std::string> lower = {"erster märz", "zwei euro", "doktor müller", "fünf uhr",
                                          "σ und i̇",     "neun cent", "mai zweitausend"};
  std::vector<de::LoweredSpan> live;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& s : spoken) {
      live.emplace_back(s);
      // Lower other spans in between, enough to go round the cache.
      for (int i = 0; i < 6; ++i) de::LoweredSpan other("Füllwort " + std::to_string(i));
    }
  }
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i].text(), lower[i % lower.size()]) << spoken[i % spoken.size()];
  }
}

}  // namespace
}  // namespace txnorm
