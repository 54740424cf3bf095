// The optimised span search against its plain reference: over random token
// runs with a made-up cascade, and over real sentences and word soups through
// each span-search language's own cascade, both must give the same text.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/Tokens.h"

namespace txnorm {
namespace {

// FNV-1a: a stable hash so that the made-up cascade is a pure function of the span.
std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Answers about a third of all spans, with every kind of answer the search has
// to weigh: unusable ones (empty, blank, the span itself, the span padded with
// spaces), usable ones with and without outer spaces, and mixed priorities.
std::optional<SpanAnswer> made_up_cascade(std::string_view span, std::size_t words, std::uint64_t salt) {
  std::uint64_t h = hash_text(span) ^ salt;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  if (h % 3 != 0) return std::nullopt;
  unsigned priority = static_cast<unsigned>((h >> 8) % 4);
  switch ((h >> 16) % 7) {
    case 0: return SpanAnswer{"", priority};
    case 1: return SpanAnswer{" \t", priority};
    case 2: return SpanAnswer{std::string(span), priority};
    case 3: return SpanAnswer{" " + std::string(span) + " ", priority};
    case 4: return SpanAnswer{" <" + std::to_string(words) + "> ", priority};
    default: return SpanAnswer{"<" + std::to_string(h % 1000) + ">", priority};
  }
}

TEST(SpanSearch, MatchesTheReferenceOnRandomTokenRuns) {
  const std::vector<std::string> words = {"a", "b", "c", "dd", "(e)", "f!g", "h.", "i'j", "\"k\"", "l–m",
                                          "?", "n", "o", "p,", "[q]", "r"};
  std::mt19937_64 random(20261217);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 14) + 1; n > 0; --n) {
      if (!text.empty()) text += ' ';
      text += words[random() % words.size()];
    }
    const auto tokens = split_tokens(text);
    const std::uint64_t salt = random();
    const std::size_t max_span = random() % 8;
    auto cascade = [&](std::string_view span, std::size_t n) { return made_up_cascade(span, n, salt); };
    for (SpanPreference preference :
         {SpanPreference::further_or_higher_priority, SpanPreference::further_only}) {
      const std::string want = run_span_search_reference(tokens, max_span, preference, cascade);
      ASSERT_EQ(run_span_search(tokens, max_span, preference, cascade), want)
          << text << " | span " << max_span << " salt " << salt;
    }
  }
}

// A span the made-up cascade answers, so that the search above is known to
// rewrite something rather than pass every token through.
TEST(SpanSearch, TheReferenceKeepsTheLongestUsableSpanAndThenTheHigherPriority) {
  const auto tokens = split_tokens("x one two y");
  auto cascade = [](std::string_view span, std::size_t) -> std::optional<SpanAnswer> {
    if (span == "one two") return SpanAnswer{"12", 1};
    if (span == "one") return SpanAnswer{"1", 9};
    if (span == "y") return SpanAnswer{" y ", 9};  // trims to the span: ignored
    return std::nullopt;
  };
  for (SpanPreference preference :
       {SpanPreference::further_or_higher_priority, SpanPreference::further_only}) {
    EXPECT_EQ(run_span_search_reference(tokens, 16, preference, cascade), "x 12 y");
    EXPECT_EQ(run_span_search(tokens, 16, preference, cascade), "x 12 y");
    EXPECT_EQ(run_span_search_reference(tokens, 1, preference, cascade), "x 1 two y");
    EXPECT_EQ(run_span_search(tokens, 1, preference, cascade), "x 1 two y");
  }
}

// Whatever the caller's limit, the spans offered from one start are bounded,
// so the work of a search grows linearly with the text.
TEST(SpanSearch, WorkPerStartTokenIsBoundedWhateverTheLimit) {
  struct Case {
    const char* name;
    std::string word;
    std::size_t longest_tokens;  // of a span offered
  };
  const Case cases[] = {
      {"short words", "a", kMaxSpanTokens},
      {"long words", std::string(40, 'w'), 1 + kMaxSpanBytes / 41},
  };
  for (const auto& c : cases) {
    std::string text;
    for (int k = 0; k < 2000; ++k) text += (k ? " " : "") + c.word;
    const auto tokens = split_tokens(text);
    std::size_t calls = 0, longest = 0;
    auto cascade = [&](std::string_view span, std::size_t words) -> std::optional<SpanAnswer> {
      ++calls;
      longest = std::max(longest, words);
      EXPECT_LE(span.size(), c.word.size() + kMaxSpanBytes) << c.name;
      return std::nullopt;
    };
    for (std::size_t max_span : {std::size_t{0xFFFFFFFF}, std::numeric_limits<std::size_t>::max()}) {
      calls = longest = 0;
      EXPECT_EQ(run_span_search(tokens, max_span, SpanPreference::further_only, cascade), text) << c.name;
      EXPECT_EQ(longest, c.longest_tokens) << c.name;
      EXPECT_LE(calls, tokens.size() * c.longest_tokens) << c.name;
    }
  }
}

// The spoken sides of a language's command-line sentences.
std::vector<std::string> cli_sentences(const std::string& language) {
  // This folder has no data of its own: the sentences sit beside the language tests.
  std::string tests = ZOREL_TEST_DATA_DIR;
  tests = tests.substr(0, tests.rfind("/perf/"));
  std::ifstream in(tests + "/itn_" + language + "/data/cli_cases.txt");
  std::vector<std::string> sentences;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    sentences.push_back(line.substr(0, line.find('\t')));
  }
  return sentences;
}

// Word soups from the language's own vocabulary and the words of its sentences.
std::vector<std::string> word_soups(std::vector<std::string> vocabulary, const std::vector<std::string>& sentences,
                                    unsigned seed, int count) {
  for (const std::string& s : sentences) {
    for (std::string_view w : split_white_space(s)) vocabulary.emplace_back(w);
  }
  std::mt19937 random(seed);
  std::vector<std::string> soups;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 14) + 1; n > 0; --n) {
      if (!text.empty()) text += ' ';
      text += vocabulary[random() % vocabulary.size()];
    }
    soups.push_back(std::move(text));
  }
  return soups;
}

struct Corpus {
  const char* language;
  std::vector<std::string> vocabulary;
};

const Corpus kCorpora[] = {
    {"en",
     {"one", "two", "twenty", "nineteen", "eighty", "four", "hundred", "thousand", "million", "oh", "o", "a",
      "and", "minus", "point", "dollars", "cents", "yen", "at", "dot", "dash", "slash", "colon", "quarter",
      "half", "past", "to", "o'clock", "p", "m", "gmt", "in", "the", "morning", "of", "may", "fifth", "first",
      "thirds", "per", "square", "meters", "kilograms", "miles", "hour", "degrees", "celsius", "double",
      "plus", "doctor", "mister", "second", "r", "question", "mark", "period", "eighties", "ÉST", "İ", "ß",
      "five.", "twelve,", "?", "Twelve", "PM", "A", "M"}},
    {"de",
     {"null", "eins", "ein", "eine", "drei", "zwölf", "zwanzig", "dreißig", "hundert", "tausend", "millionen",
      "und", "minus", "komma", "uhr", "halb", "viertel", "vor", "nach", "minute", "abends", "euro", "dollars",
      "cent", "märz", "mai", "ersten", "dritter", "kilometer", "pro", "stunde", "quadrat", "meter", "halbe",
      "at", "punkt", "doppelpunkt", "slash", "der", "am", "zum", "beispiel", "doktor", "İ", "Ärger", "-",
      "dreihundertfünfundzwanzig", "zweitausendvierundzwanzig", "fragezeichen"}},
    {"fr",
     {"zéro", "un", "une", "deux", "trois", "vingt", "quatre-vingt-dix", "cent", "mille", "millions", "et",
      "moins", "virgule", "point", "tiret", "arobase", "heures", "midi", "du", "soir", "de", "l'après-midi",
      "demie", "quart", "premier", "secondes", "dixième", "siècle", "août", "mai", "euros", "centimes",
      "d'euros", "kilomètres", "par", "heure", "degrés", "demi", "tiers", "double", "vé", "grec", "bé",
      "Madame", "ÉGAL", "İ", "-", "sous-tiret"}},
    {"es",
     {"cero", "uno", "una", "dos", "tres", "veinte", "veintiuno", "cien", "ciento", "mil", "millones", "y",
      "menos", "coma", "punto", "arroba", "horas", "media", "cuarto", "de", "la", "tarde", "mañana", "primero",
      "segundo", "mayo", "enero", "dólares", "euros", "centavos", "kilos", "kilómetros", "por", "hora",
      "grados", "medio", "tercio", "doctor", "señor", "guion", "el", "a", "las", "İ", "-"}},
};

// Every sentence through both searches with the language's own cascade, at
// the default span limit and at short ones; the public driver must give the
// optimised search's text.
TEST(SpanSearch, MatchesTheReferenceThroughEachLanguagesCascade) {
  custom_rules_clear();
  for (const Corpus& corpus : kCorpora) {
    const std::string language = corpus.language;
    std::vector<std::string> sentences = cli_sentences(language);
    ASSERT_FALSE(sentences.empty()) << language;
    std::vector<std::string> texts = sentences;
    for (std::string& soup : word_soups(corpus.vocabulary, sentences, 1217, 120)) texts.push_back(std::move(soup));
    for (const std::string& text : texts) {
      const auto tokens = split_tokens(trim(text));
      for (std::size_t max_span : {kDefaultMaxSpan, std::size_t{3}, std::size_t{1}}) {
        SCOPED_TRACE(language + ": " + text + " | span " + std::to_string(max_span));
        if (language == "en") {
          for (bool sequence_numbers : {false, true}) {
            for (bool keep_second : {false, true}) {
              auto cascade = [&](std::string_view span, std::size_t words) {
                return itn_en_span_cascade(span, words, sequence_numbers, keep_second);
              };
              const std::string want = run_span_search_reference(
                  tokens, max_span, SpanPreference::further_or_higher_priority, cascade);
              ASSERT_EQ(run_span_search(tokens, max_span, SpanPreference::further_or_higher_priority, cascade),
                        want);
              ASSERT_EQ(itn_en(text, max_span, sequence_numbers, keep_second), want);
            }
          }
          continue;
        }
        auto cascade = [&](std::string_view span, std::size_t) -> std::optional<SpanAnswer> {
          std::optional<std::string> answer = language == "de"   ? itn_cascade_de(span)
                                              : language == "fr" ? itn_cascade_fr(span)
                                                                 : itn_cascade_es(span);
          if (!answer) return std::nullopt;
          return SpanAnswer{std::move(*answer), 0};
        };
        const std::string want =
            run_span_search_reference(tokens, max_span, SpanPreference::further_only, cascade);
        ASSERT_EQ(run_span_search(tokens, max_span, SpanPreference::further_only, cascade), want);
        ASSERT_EQ(itn_by_language(text, language, max_span), want);
      }
    }
  }
}

// The cli sentences are rewritten at all: the comparison above is not between
// two searches that pass every word through.
TEST(SpanSearch, TheLanguageSentencesAreRewritten) {
  custom_rules_clear();
  for (const Corpus& corpus : kCorpora) {
    int rewritten = 0;
    const auto sentences = cli_sentences(corpus.language);
    for (const std::string& text : sentences) {
      if (itn_by_language(text, corpus.language, kDefaultMaxSpan) != text) ++rewritten;
    }
    EXPECT_GT(rewritten, static_cast<int>(sentences.size()) / 2) << corpus.language;
  }
}

// Custom rules are part of every cascade: a rule spanning several words, one
// inside a longer number phrase, and one that empties its span.
TEST(SpanSearch, MatchesTheReferenceWithCustomRules) {
  custom_rules_clear();
  custom_rule_add("twenty three", "XXIII");
  custom_rule_add("drei uhr", "15h");
  custom_rule_add("deux euros", "");
  custom_rule_add("tres y media", "3½");
  const std::pair<const char*, const char*> cases[] = {
      {"en", "I paid twenty three dollars at seven thirty pm"},
      {"de", "ich zahle zwanzig euro und fünfzig cent um drei uhr zwanzig"},
      {"fr", "pour deux euros et cinquante centimes"},
      {"es", "nos vemos a las tres y media"},
  };
  for (const auto& [language, text] : cases) {
    const auto tokens = split_tokens(text);
    const std::string lang = language;
    auto cascade = [&](std::string_view span, std::size_t words) -> std::optional<SpanAnswer> {
      if (lang == "en") return itn_en_span_cascade(span, words, false, false);
      auto answer = lang == "de" ? itn_cascade_de(span) : lang == "fr" ? itn_cascade_fr(span) : itn_cascade_es(span);
      if (!answer) return std::nullopt;
      return SpanAnswer{std::move(*answer), 0};
    };
    const SpanPreference preference =
        lang == "en" ? SpanPreference::further_or_higher_priority : SpanPreference::further_only;
    const std::string want = run_span_search_reference(tokens, kDefaultMaxSpan, preference, cascade);
    EXPECT_EQ(run_span_search(tokens, kDefaultMaxSpan, preference, cascade), want) << text;
    EXPECT_EQ(itn_by_language(text, language, kDefaultMaxSpan), want) << text;
  }
  custom_rules_clear();
}

}  // namespace
}  // namespace txnorm
