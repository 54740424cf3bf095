#include "textnorm/src/lib/ItnDrivers.h"

#include <initializer_list>
#include <utility>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/Tokens.h"

namespace txnorm {
namespace {

// First answer of a list of taggers; absent taggers are passed over.
std::optional<std::string> first_answer(std::string_view span, std::initializer_list<Tagger> taggers) {
  for (Tagger tagger : taggers) {
    if (!tagger) continue;
    if (auto answer = tagger(span)) return answer;
  }
  return std::nullopt;
}

std::string run_passes(std::string text, std::initializer_list<Pass> passes) {
  for (Pass pass : passes) {
    if (pass) text = pass(text);
  }
  return text;
}

std::optional<std::string> cardinal(const ItnEnRules& en, std::string_view span, NumberParser parser) {
  if (!en.cardinal || !parser) return std::nullopt;
  return en.cardinal(span, parser);
}

bool is_lone_second(std::string_view text) { return ascii_iequals(text, "second"); }

template <typename Cascade>
std::string language_span_search(std::string_view text, std::size_t max_span, Cascade cascade) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  auto tokens = split_tokens(trimmed);
  return run_span_search(tokens, max_span, SpanPreference::further_only,
                         [&](std::string_view span, std::size_t) -> std::optional<SpanAnswer> {
                           auto answer = cascade(span);
                           if (!answer) return std::nullopt;
                           return SpanAnswer{std::move(*answer), 0};
                         });
}

}  // namespace

std::optional<SpanAnswer> itn_en_span_cascade(std::string_view span, std::size_t words,
                                              bool sequence_numbers, bool keep_second,
                                              const RuleSet& rules) {
  const ItnEnRules& en = rules.itn_en;
  auto answer = [](std::optional<std::string> text, unsigned priority) -> std::optional<SpanAnswer> {
    if (!text) return std::nullopt;
    return SpanAnswer{std::move(*text), priority};
  };
  std::optional<SpanAnswer> a;
  if ((a = answer(custom_rules_tag(span), 110))) return a;
  if (en.whitelist && (a = answer(en.whitelist(span), 100))) return a;
  if (en.word_table && (a = answer(en.word_table(span), 98))) return a;
  if (en.money && (a = answer(en.money(span), 95))) return a;
  if (en.measure && (a = answer(en.measure(span), 90))) return a;
  if (sequence_numbers && (a = answer(cardinal(en, span, en.cardinal_sequence_parse), 89))) return a;
  if (en.date && (a = answer(en.date(span), 88))) return a;
  if (en.time && (a = answer(en.time(span), 85))) return a;
  if (en.electronic && (a = answer(en.electronic(span), 82))) return a;
  if (en.decimal && (a = answer(en.decimal(span), 80))) return a;
  if (en.fraction && (a = answer(en.fraction(span), 78))) return a;
  bool skip_ordinal = keep_second && words == 1 && is_lone_second(trim(span));
  if (!skip_ordinal && en.ordinal && (a = answer(en.ordinal(span), 75))) return a;
  if (!sequence_numbers && words <= 4 && (a = answer(cardinal(en, span, en.cardinal_parse), 70))) {
    return a;
  }
  return std::nullopt;
}

std::string itn_en(std::string_view text, std::size_t max_span, bool sequence_numbers, bool keep_second,
                   const RuleSet& rules) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  auto tokens = split_tokens(trimmed);
  return run_span_search(tokens, max_span, SpanPreference::further_or_higher_priority,
                         [&](std::string_view span, std::size_t words) {
                           return itn_en_span_cascade(span, words, sequence_numbers, keep_second, rules);
                         });
}

std::optional<std::string> itn_cascade_de(std::string_view span, const RuleSet& rules) {
  if (auto custom = custom_rules_tag(span)) return custom;
  const ItnDeRules& de = rules.itn_de;
  return first_answer(span, {de.whitelist, de.punctuation, de.time, de.date, de.money, de.measure,
                             de.electronic, de.ordinal, de.fraction, de.decimal, de.cardinal,
                             de.telephone});
}

std::optional<std::string> itn_cascade_es(std::string_view span, const RuleSet& rules) {
  if (auto custom = custom_rules_tag(span)) return custom;
  const ItnEsRules& es = rules.itn_es;
  return first_answer(span, {es.whitelist, es.table, es.time, es.date, es.money, es.measure,
                             es.electronic, es.ordinal, es.fraction, es.decimal, es.cardinal,
                             es.telephone});
}

std::optional<std::string> itn_cascade_fr(std::string_view span, const RuleSet& rules) {
  if (auto custom = custom_rules_tag(span)) return custom;
  const ItnFrRules& fr = rules.itn_fr;
  return first_answer(span, {fr.title, fr.punctuation, fr.electronic, fr.time, fr.date, fr.money,
                             fr.measure, fr.email, fr.fraction, fr.ordinal, fr.decimal, fr.cardinal,
                             fr.digit_groups});
}

std::string itn_cascade_ja(std::string_view text, const RuleSet& rules) {
  const ItnJaRules& ja = rules.itn_ja;
  return run_passes(std::string(text), {ja.fraction, ja.decimal, ja.date, ja.time, ja.ordinal, ja.cardinal});
}

std::string itn_cascade_zh(std::string_view text, const RuleSet& rules) {
  const ItnZhRules& zh = rules.itn_zh;
  return run_passes(std::string(text), {zh.word_table, zh.money, zh.fraction, zh.time, zh.decimal,
                                        zh.date, zh.ordinal, zh.cardinal});
}

std::string decompose_hindi_nukta(std::string_view text) {
  static constexpr char32_t kBase[8] = {0x0915, 0x0916, 0x0917, 0x091C, 0x0921, 0x0922, 0x092B, 0x092F};
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    char32_t c = next_code_point(text, pos);
    if (c >= 0x0958 && c <= 0x095F) {
      append_utf8(out, kBase[c - 0x0958]);
      append_utf8(out, 0x093C);
    } else {
      out.append(text.substr(at, pos - at));
    }
  }
  return out;
}

std::string itn_whole_text_by_language(std::string_view text, std::string_view language,
                                       const RuleSet& rules) {
  std::string_view trimmed = trim(text);
  auto lang = parse_language(language);
  if (lang == Language::hi) {
    const ItnHiRules& hi = rules.itn_hi;
    return run_passes(decompose_hindi_nukta(trimmed),
                      {hi.whitelist, hi.money, hi.date, hi.time, hi.measure, hi.fraction, hi.ordinal,
                       hi.decimal, hi.cardinal, hi.telephone, hi.address});
  }
  if (lang == Language::ja) return itn_cascade_ja(trimmed, rules);
  if (lang == Language::zh) return itn_cascade_zh(trimmed, rules);
  return std::string(trimmed);
}

std::string itn_by_language(std::string_view text, std::string_view language, std::size_t max_span,
                            const RuleSet& rules) {
  auto lang = parse_language(language);
  if (!lang) return itn_en(text, max_span, false, false, rules);
  switch (*lang) {
    case Language::hi:
    case Language::ja:
    case Language::zh:
      return itn_whole_text_by_language(text, language, rules);
    case Language::de:
      return language_span_search(text, max_span, [&](std::string_view s) { return itn_cascade_de(s, rules); });
    case Language::es:
      return language_span_search(text, max_span, [&](std::string_view s) { return itn_cascade_es(s, rules); });
    case Language::fr:
      return language_span_search(text, max_span, [&](std::string_view s) { return itn_cascade_fr(s, rules); });
    case Language::en:
      return itn_en(text, max_span, false, false, rules);
  }
  return itn_en(text, max_span, false, false, rules);
}

std::string itn_cascade_en(std::string_view text, bool keep_second, const RuleSet& rules) {
  std::string_view trimmed = trim(text);
  const ItnEnRules& en = rules.itn_en;
  if (auto custom = custom_rules_tag(trimmed)) return *custom;
  if (auto a = first_answer(trimmed, {en.whitelist, en.word_table, en.word, en.time, en.date, en.money,
                                      en.measure, en.decimal, en.telephone, en.electronic, en.fraction})) {
    return *a;
  }
  if (!(keep_second && is_lone_second(trimmed)) && en.ordinal) {
    if (auto a = en.ordinal(trimmed)) return *a;
  }
  if (auto a = cardinal(en, trimmed, en.cardinal_parse)) return *a;
  return std::string(trimmed);
}

std::string itn_light(std::string_view text, const ItnOptions& options, const RuleSet& rules) {
  if (!options.sequence_numbers) return itn_cascade_en(text, options.keep_second, rules);
  std::string_view trimmed = trim(text);
  const ItnEnRules& en = rules.itn_en;
  if (auto custom = custom_rules_tag(trimmed)) return *custom;
  if (auto a = first_answer(trimmed, {en.whitelist, en.word_table, en.word})) return *a;
  if (auto a = cardinal(en, trimmed, en.cardinal_sequence_parse)) return *a;
  return itn_cascade_en(trimmed, options.keep_second, rules);
}

std::optional<std::string> itn_de_punctuation_tag(std::string_view span) {
  static constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
      {"fragezeichen", "?"},     {"ausrufezeichen", "!"},   {"doppelpunkt", ":"},
      {"semikolon", ";"},        {"punkt", "."},            {"komma", ","},
      {"bindestrich", "-"},      {"gedankenstrich", "\xE2\x80\x94"},
      {"anf\xC3\xBChrungszeichen", "\""},
  };
  std::string lowered = lower_full(span);
  std::string_view key = trim(lowered);
  for (const auto& [spoken, mark] : kMarks) {
    if (key == spoken) return std::string(mark);
  }
  return std::nullopt;
}

}  // namespace txnorm
