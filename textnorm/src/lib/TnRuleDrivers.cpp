#include "textnorm/src/lib/TnRuleDrivers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/shared/DigitWords.h"

namespace txnorm {
namespace {

struct RankedRule {
  Tagger rule;
  unsigned priority;
};

std::optional<std::string> first_answer(std::string_view text, std::initializer_list<Tagger> rules) {
  for (Tagger rule : rules) {
    if (!rule) continue;
    if (auto answer = rule(text)) return answer;
  }
  return std::nullopt;
}

const TnLangRules* language_rules(Language lang, const RuleSet& rules) {
  switch (lang) {
    case Language::fr: return &rules.tn_fr;
    case Language::es: return &rules.tn_es;
    case Language::de: return &rules.tn_de;
    case Language::zh: return &rules.tn_zh;
    case Language::hi: return &rules.tn_hi;
    case Language::ja: return &rules.tn_ja;
    case Language::en: return nullptr;
  }
  return nullptr;
}

std::optional<std::string> language_cascade(std::string_view text, const TnLangRules& r) {
  return first_answer(text, {r.whitelist, r.money, r.measure, r.date, r.time, r.electronic, r.telephone,
                             r.ordinal, r.decimal, r.cardinal});
}

// The first rule in table order that answers, with its priority.
template <std::size_t N>
std::optional<SpanAnswer> first_ranked_answer(std::string_view span, const RankedRule (&ranked)[N]) {
  for (const RankedRule& rr : ranked) {
    if (!rr.rule) continue;
    if (auto answer = rr.rule(span)) return SpanAnswer{std::move(*answer), rr.priority};
  }
  return std::nullopt;
}

std::optional<SpanAnswer> language_span_cascade(std::string_view span, const TnLangRules& r) {
  const RankedRule ranked[] = {{r.whitelist, 100}, {r.money, 95},     {r.measure, 90}, {r.date, 88},
                               {r.time, 85},       {r.electronic, 82}, {r.telephone, 78},
                               {r.ordinal, 75},    {r.decimal, 73},    {r.cardinal, 70}};
  return first_ranked_answer(span, ranked);
}

// The word without the marks at its ends ("mai," -> "mai"), lower-cased.
std::string bare_word(std::string_view word) {
  auto is_mark = [](char c) { return std::string_view("!\"'(),.:;?[]{}").find(c) != std::string_view::npos; };
  while (!word.empty() && is_mark(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_mark(word.back())) word.remove_suffix(1);
  return lower_full(word);
}

// How many words of `words` the reading does not say: words it holds itself
// (bare and lower-cased) are said, and with `letters_only` so is every word
// without a letter, or with ASCII digits and ASCII letters only ("5th"):
// numbers and signs are read, not repeated. A word with other letters
// ("2024年3月15日") counts.
std::size_t unsaid_words(std::string_view reading, std::string_view words, bool letters_only) {
  std::vector<std::string_view> said = split_white_space(reading);
  std::size_t count = 0;
  for (std::string_view word : split_white_space(words)) {
    if (letters_only) {
      bool digit = false, letter = false, other_letter = false;
      for (std::size_t pos = 0; pos < word.size();) {
        char32_t c = next_code_point(word, pos);
        digit = digit || (c >= U'0' && c <= U'9');
        bool alpha = u_isalpha(static_cast<UChar32>(c));
        letter = letter || alpha;
        other_letter = other_letter || (alpha && c >= 0x80);
      }
      if (!letter || (digit && !other_letter)) continue;
    }
    std::string bare = bare_word(word);
    if (std::find(said.begin(), said.end(), bare) == said.end()) ++count;
  }
  return count;
}

// The span answers of a language for a span search, each span read once.
// The search prefers the longest span, so a rule that reads past what it
// keeps would lose words from the sentence. A span's answer is refused
// when a shorter span, the same without some of its first or last words,
// reads the same and the reading does not say those words (a date that
// ignores the words after its year, an amount whose suffix keeps only the
// digits before it); and when the reading leaves out more than one word of
// letters (a measure that keeps every digit before its unit: one such word,
// a unit, a currency code or a month name, is what a reading replaces). The
// shorter spans are offered in their turn.
class LanguageSpanReader {
 public:
  explicit LanguageSpanReader(const TnLangRules& rules) : rules_(rules) {}

  std::optional<SpanAnswer> operator()(std::string_view span, std::size_t words) {
    const std::optional<SpanAnswer>& answer = read(span);
    if (!answer || words < 2) return answer;
    if (unsaid_words(answer->text, span, true) > 1) return std::nullopt;
    // Inside a span the words are joined by single spaces.
    for (std::size_t space = span.find(' '); space != std::string_view::npos; space = span.find(' ', space + 1)) {
      std::string_view head = span.substr(0, space), tail = span.substr(space + 1);
      if (drops(*answer, head, tail) || drops(*answer, tail, head)) return std::nullopt;
    }
    return answer;
  }

 private:
  const std::optional<SpanAnswer>& read(std::string_view span) {
    auto it = answers_.find(span);
    if (it == answers_.end()) it = answers_.emplace(std::string(span), language_span_cascade(span, rules_)).first;
    return it->second;
  }

  // Whether `kept` alone reads as `answer` says and the reading leaves out a
  // word of `rest`.
  bool drops(const SpanAnswer& answer, std::string_view kept, std::string_view rest) {
    const std::optional<SpanAnswer>& other = read(kept);
    return other && other->text == answer.text && unsaid_words(answer.text, rest, false) > 0;
  }

  const TnLangRules& rules_;
  std::unordered_map<std::string, std::optional<SpanAnswer>, TextHash, std::equal_to<>> answers_;
};

template <typename Cascade>
std::string span_search(std::string_view text, std::size_t max_span, Cascade cascade) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  std::string quoted = replace_all(trimmed, "``", "\"");
  auto tokens = split_tokens(quoted);
  return run_span_search(tokens, max_span, SpanPreference::further_or_higher_priority,
                         [&](std::string_view span, std::size_t words) { return cascade(span, words); });
}

}  // namespace

std::optional<std::string> tn_en_math_expand(std::string_view text, NumberToWords number_to_words) {
  std::string_view trimmed = trim(text);
  if (trimmed.find('=') == std::string_view::npos) return std::nullopt;
  std::string spaced;
  for (char c : trimmed) {
    if (c == '=' || c == '+' || c == '-' || c == '*' || c == '/') {
      spaced.push_back(' ');
      spaced.push_back(c);
      spaced.push_back(' ');
    } else {
      spaced.push_back(c);
    }
  }
  std::string out;
  for (std::string_view piece : split_white_space(spaced)) {
    std::string word;
    if (piece == "=") {
      word = "equals";
    } else if (piece == "+") {
      word = "plus";
    } else if (piece == "-") {
      word = "minus";
    } else if (piece == "*") {
      word = "times";
    } else if (piece == "/") {
      word = "divided by";
    } else {
      bool digits = true, letters = true;
      for (char c : piece) {
        digits = digits && c >= '0' && c <= '9';
        letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
      }
      if (digits) {
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || end != piece.data() + piece.size() || !number_to_words) return std::nullopt;
        word = number_to_words(value);
      } else if (letters) {
        word = std::string(piece);
      } else {
        return std::nullopt;
      }
    }
    if (!out.empty()) out.push_back(' ');
    out += word;
  }
  return out;
}

std::string tn_cascade_en(std::string_view text, const RuleSet& rules) {
  std::string_view trimmed = trim(text);
  const TnEnRules& en = rules.tn_en;
  if (en.whitelist) {
    if (auto a = en.whitelist(trimmed)) return *a;
  }
  if (auto a = tn_en_math_expand(trimmed, en.number_to_words)) return *a;
  if (auto a = first_answer(trimmed, {en.section, en.money, en.measure, en.date, en.time, en.fraction,
                                      en.electronic, en.range, en.digit_groups, en.ordinal, en.decimal,
                                      en.cardinal})) {
    return *a;
  }
  return std::string(trimmed);
}

std::string tn_cascade_hi(std::string_view trimmed, const RuleSet& rules) {
  if (auto a = language_cascade(trimmed, rules.tn_hi)) return *a;
  return std::string(trimmed);
}

std::string tn_cascade_ja(std::string_view trimmed, const RuleSet& rules) {
  if (auto a = language_cascade(trimmed, rules.tn_ja)) return *a;
  return std::string(trimmed);
}

std::string tn_rules_by_language(std::string_view text, std::string_view language, const RuleSet& rules) {
  std::string_view trimmed = trim(text);
  auto lang = parse_language(language);
  if (!lang || *lang == Language::en) return tn_cascade_en(trimmed, rules);
  if (*lang == Language::hi) return tn_cascade_hi(trimmed, rules);
  if (*lang == Language::ja) return tn_cascade_ja(trimmed, rules);
  if (auto a = language_cascade(trimmed, *language_rules(*lang, rules))) return *a;
  return std::string(trimmed);
}

std::optional<SpanAnswer> tn_cascade_en_with_address(std::string_view span, const RuleSet& rules) {
  if (span.empty()) return std::nullopt;
  const TnEnRules& en = rules.tn_en;
  if (en.whitelist) {
    if (auto answer = en.whitelist(span)) return SpanAnswer{std::move(*answer), 100};
  }
  if (auto math = tn_en_math_expand(span, en.number_to_words)) return SpanAnswer{std::move(*math), 96};
  // Every span of a sentence passes here: a plain walk over the table, with no
  // answer built until a rule gives one.
  const RankedRule ranked[] = {{en.section, 94},      {en.money, 95},        {en.measure, 90},
                               {en.address, 89},      {en.date, 88},         {en.time, 85},
                               {en.fraction, 81},     {en.electronic, 82},   {en.range, 79},
                               {en.digit_groups, 78}, {en.ordinal, 75},      {en.decimal, 73},
                               {en.cardinal, 70},     {en.alphanumeric, 65}, {en.symbol, 60}};
  return first_ranked_answer(span, ranked);
}

std::string tn_en_spans(std::string_view text, std::size_t max_span, const RuleSet& rules) {
  return span_search(text, max_span,
                     [&](std::string_view span, std::size_t) { return tn_cascade_en_with_address(span, rules); });
}

std::string tn_rules_with_span(std::string_view text, std::string_view language, std::size_t max_span,
                               const RuleSet& rules) {
  auto lang = parse_language(language);
  if (!lang || *lang == Language::en) return tn_en_spans(text, max_span, rules);
  const TnLangRules& r = *language_rules(*lang, rules);
  LanguageSpanReader reader(r);
  return span_search(text, max_span, [&](std::string_view span, std::size_t words) { return reader(span, words); });
}

std::string ja_digits_spoken(std::string_view text) { return tn_spell_digits(Language::ja, text); }

}  // namespace txnorm
