// The table of language rules the drivers call: spoken-to-written taggers and
// passes, written-to-spoken rules, and the few number services they share.
//
// Every entry is a plain function pointer. An empty entry means the rule is not
// part of this build: a tagger or rule that is absent never answers, a pass
// that is absent leaves the text unchanged, so a driver behaves as if that
// rule had not recognised anything. The drivers call the entries in the orders
// fixed in ItnDrivers.cpp and TnRuleDrivers.cpp; the member order below follows
// those orders. The language rules fill their entries in InstalledRules.cpp.
//
// Thread-safe: a RuleSet is built once and then only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// A span tagger or written-to-spoken rule: one text in, its other form or nothing.
using Tagger = std::optional<std::string> (*)(std::string_view text);
// A whole-text pass: the text with every match of its class rewritten.
using Pass = std::string (*)(std::string_view text);
// A number-word parser.
using NumberParser = std::optional<__int128> (*)(std::string_view text);
// The English cardinal tagger, which reads numbers with the parser it is given.
using CardinalTagger = std::optional<std::string> (*)(std::string_view span, NumberParser parser);
// A signed 64-bit integer in words.
using NumberToWords = std::string (*)(std::int64_t value);
// A text rewrite that never fails.
using TextRewrite = std::string (*)(std::string_view text);

// English spoken-to-written taggers.
struct ItnEnRules {
  Tagger whitelist = nullptr;       // itn_en_whitelist_tag
  Tagger word_table = nullptr;      // itn_en_word_table_tag
  Tagger word = nullptr;            // itn_en_word_tag
  Tagger money = nullptr;           // itn_en_money_tag
  Tagger measure = nullptr;         // itn_en_measure_tag
  Tagger date = nullptr;            // itn_en_date_tag
  Tagger time = nullptr;            // itn_en_time_tag
  Tagger electronic = nullptr;      // itn_en_electronic_tag
  Tagger decimal = nullptr;         // itn_en_decimal_tag
  Tagger fraction = nullptr;        // itn_en_fraction_tag
  Tagger ordinal = nullptr;         // itn_en_ordinal_tag
  Tagger telephone = nullptr;       // itn_en_telephone_tag
  CardinalTagger cardinal = nullptr;           // itn_en_cardinal_tag
  NumberParser cardinal_parse = nullptr;       // itn_en_cardinal_parse
  NumberParser cardinal_sequence_parse = nullptr;  // itn_en_cardinal_sequence_parse
};

// German spoken-to-written cascade, in cascade order.
struct ItnDeRules {
  Tagger whitelist = nullptr;    // itn_de_whitelist_tag
  Tagger punctuation = nullptr;  // itn_de_punctuation_tag (core)
  Tagger time = nullptr;         // itn_de_time_tag
  Tagger date = nullptr;         // itn_de_date_tag
  Tagger money = nullptr;        // itn_de_money_tag
  Tagger measure = nullptr;      // itn_de_measure_tag
  Tagger electronic = nullptr;   // itn_de_electronic_tag
  Tagger ordinal = nullptr;      // itn_de_ordinal_tag
  Tagger fraction = nullptr;     // itn_de_fraction_tag
  Tagger decimal = nullptr;      // itn_de_decimal_tag
  Tagger cardinal = nullptr;     // itn_de_cardinal_tag
  Tagger telephone = nullptr;    // itn_de_telephone_tag
  NumberParser cardinal_parse = nullptr;    // itn_de_cardinal_parse
  TextRewrite number_words_split = nullptr;  // itn_de_number_words_split
};

// Spanish spoken-to-written cascade, in cascade order.
struct ItnEsRules {
  Tagger whitelist = nullptr;   // itn_es_whitelist_tag
  Tagger table = nullptr;       // itn_es_table_tag (the word-table place: spoken punctuation)
  Tagger time = nullptr;        // itn_es_time_tag
  Tagger date = nullptr;        // itn_es_date_tag
  Tagger money = nullptr;       // itn_es_money_tag
  Tagger measure = nullptr;     // itn_es_measure_tag
  Tagger electronic = nullptr;  // itn_es_electronic_tag
  Tagger ordinal = nullptr;     // itn_es_ordinal_tag
  Tagger fraction = nullptr;    // itn_es_fraction_tag
  Tagger decimal = nullptr;     // itn_es_decimal_tag
  Tagger cardinal = nullptr;    // itn_es_cardinal_tag
  Tagger telephone = nullptr;   // itn_es_telephone_tag
};

// French spoken-to-written cascade, in cascade order.
struct ItnFrRules {
  Tagger title = nullptr;         // itn_fr_title_tag (the whitelist place)
  Tagger punctuation = nullptr;   // itn_fr_punctuation_tag (the word-table place)
  Tagger electronic = nullptr;    // itn_fr_electronic_tag (spelled letters)
  Tagger time = nullptr;          // itn_fr_time_tag
  Tagger date = nullptr;          // itn_fr_date_tag
  Tagger money = nullptr;         // itn_fr_money_tag
  Tagger measure = nullptr;       // itn_fr_measure_tag
  Tagger email = nullptr;         // itn_fr_email_tag
  Tagger fraction = nullptr;      // itn_fr_fraction_tag
  Tagger ordinal = nullptr;       // itn_fr_ordinal_tag
  Tagger decimal = nullptr;       // itn_fr_decimal_tag
  Tagger cardinal = nullptr;      // itn_fr_cardinal_tag
  Tagger digit_groups = nullptr;  // itn_fr_digit_groups_tag (the digit-sequence place)
};

// Hindi passes, in pipeline order.
struct ItnHiRules {
  Pass whitelist = nullptr;  // itn_hi_whitelist_tag
  Pass money = nullptr;      // itn_hi_money_tag
  Pass date = nullptr;       // itn_hi_date_tag
  Pass time = nullptr;       // itn_hi_time_tag
  Pass measure = nullptr;    // itn_hi_measure_tag
  Pass fraction = nullptr;   // itn_hi_fraction_tag
  Pass ordinal = nullptr;    // itn_hi_ordinal_tag
  Pass decimal = nullptr;    // itn_hi_decimal_tag
  Pass cardinal = nullptr;   // itn_hi_cardinal_tag
  Pass telephone = nullptr;  // itn_hi_telephone_tag
  Pass address = nullptr;    // itn_hi_address_tag
};

// Japanese passes, in pipeline order.
struct ItnJaRules {
  Pass fraction = nullptr;  // itn_ja_fraction_tag
  Pass decimal = nullptr;   // itn_ja_decimal_tag
  Pass date = nullptr;      // itn_ja_date_tag
  Pass time = nullptr;      // itn_ja_time_tag
  Pass ordinal = nullptr;   // itn_ja_ordinal_tag
  Pass cardinal = nullptr;  // itn_ja_cardinal_tag
};

// Chinese passes, in pipeline order.
struct ItnZhRules {
  Pass word_table = nullptr;  // itn_zh_word_table_tag (the whitelist pass)
  Pass money = nullptr;       // itn_zh_money_tag
  Pass fraction = nullptr;    // itn_zh_fraction_tag
  Pass time = nullptr;        // itn_zh_time_tag
  Pass decimal = nullptr;     // itn_zh_decimal_tag
  Pass date = nullptr;        // itn_zh_date_tag
  Pass ordinal = nullptr;     // itn_zh_ordinal_tag
  Pass cardinal = nullptr;    // itn_zh_cardinal_tag
};

// English written-to-spoken rules. The arithmetic rule belongs to the core and
// is not listed; it reads numbers through number_to_words.
struct TnEnRules {
  Tagger whitelist = nullptr;     // tn_en_whitelist_expand
  Tagger section = nullptr;       // tn_en_section_expand
  Tagger money = nullptr;         // tn_en_money_expand
  Tagger measure = nullptr;       // tn_en_measure_expand
  Tagger address = nullptr;       // tn_en_address_expand (span search only)
  Tagger date = nullptr;          // tn_en_date_expand
  Tagger time = nullptr;          // tn_en_time_expand
  Tagger fraction = nullptr;      // tn_en_fraction_expand (texts with a slash)
  Tagger electronic = nullptr;    // tn_en_electronic_expand
  Tagger range = nullptr;         // tn_en_range_expand (compounds and ranges)
  Tagger digit_groups = nullptr;  // tn_en_digit_groups_expand (telephone-like groups)
  Tagger ordinal = nullptr;       // tn_en_ordinal_expand
  Tagger decimal = nullptr;       // tn_en_decimal_expand
  Tagger cardinal = nullptr;      // tn_en_cardinal_expand (grouped cardinals)
  Tagger alphanumeric = nullptr;  // tn_en_alphanumeric_expand (span search only)
  Tagger symbol = nullptr;        // tn_en_symbol_expand (span search only)
  NumberToWords number_to_words = nullptr;  // tn_en_number_to_words
};

// The ten written-to-spoken classes of the other languages, in cascade order.
struct TnLangRules {
  Tagger whitelist = nullptr;
  Tagger money = nullptr;
  Tagger measure = nullptr;
  Tagger date = nullptr;
  Tagger time = nullptr;
  Tagger electronic = nullptr;
  Tagger telephone = nullptr;
  Tagger ordinal = nullptr;
  Tagger decimal = nullptr;
  Tagger cardinal = nullptr;
};

struct RuleSet {
  ItnEnRules itn_en;
  ItnDeRules itn_de;
  ItnEsRules itn_es;
  ItnFrRules itn_fr;
  ItnHiRules itn_hi;
  ItnJaRules itn_ja;
  ItnZhRules itn_zh;
  TnEnRules tn_en;
  TnLangRules tn_fr, tn_es, tn_de, tn_zh, tn_hi, tn_ja;
};

// The rules of this build, built once on first use.
const RuleSet& installed_rules();

// The rules the core itself provides, with every language entry empty.
RuleSet core_rules();

}  // namespace txnorm
