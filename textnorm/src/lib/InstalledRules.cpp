#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Rules.h"

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/Date.h"
#include "textnorm/src/itn/de/Decimal.h"
#include "textnorm/src/itn/de/Electronic.h"
#include "textnorm/src/itn/de/Fraction.h"
#include "textnorm/src/itn/de/Measure.h"
#include "textnorm/src/itn/de/Money.h"
#include "textnorm/src/itn/de/Ordinal.h"
#include "textnorm/src/itn/de/Tables.h"
#include "textnorm/src/itn/de/Telephone.h"
#include "textnorm/src/itn/de/Time.h"
#include "textnorm/src/itn/de/Whitelist.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/Date.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/Electronic.h"
#include "textnorm/src/itn/en/Fraction.h"
#include "textnorm/src/itn/en/Measure.h"
#include "textnorm/src/itn/en/Money.h"
#include "textnorm/src/itn/en/Ordinal.h"
#include "textnorm/src/itn/en/Telephone.h"
#include "textnorm/src/itn/en/Time.h"
#include "textnorm/src/itn/en/Whitelist.h"
#include "textnorm/src/itn/en/WordTable.h"
#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/Date.h"
#include "textnorm/src/itn/fr/Decimal.h"
#include "textnorm/src/itn/fr/DigitGroups.h"
#include "textnorm/src/itn/fr/Email.h"
#include "textnorm/src/itn/fr/Fraction.h"
#include "textnorm/src/itn/fr/Measure.h"
#include "textnorm/src/itn/fr/Money.h"
#include "textnorm/src/itn/fr/Ordinal.h"
#include "textnorm/src/itn/fr/Punctuation.h"
#include "textnorm/src/itn/fr/SpelledLetters.h"
#include "textnorm/src/itn/fr/Time.h"
#include "textnorm/src/itn/fr/Title.h"
#include "textnorm/src/itn/hi/Address.h"
#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/Date.h"
#include "textnorm/src/itn/hi/Decimal.h"
#include "textnorm/src/itn/hi/Fraction.h"
#include "textnorm/src/itn/hi/Measure.h"
#include "textnorm/src/itn/hi/Money.h"
#include "textnorm/src/itn/hi/Ordinal.h"
#include "textnorm/src/itn/hi/Telephone.h"
#include "textnorm/src/itn/hi/Time.h"
#include "textnorm/src/itn/hi/Whitelist.h"
#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/Date.h"
#include "textnorm/src/itn/es/Decimal.h"
#include "textnorm/src/itn/es/Electronic.h"
#include "textnorm/src/itn/es/Fraction.h"
#include "textnorm/src/itn/es/Measure.h"
#include "textnorm/src/itn/es/Money.h"
#include "textnorm/src/itn/es/Ordinal.h"
#include "textnorm/src/itn/es/Punctuation.h"
#include "textnorm/src/itn/es/Telephone.h"
#include "textnorm/src/itn/es/Time.h"
#include "textnorm/src/itn/es/Whitelist.h"
#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/itn/ja/Date.h"
#include "textnorm/src/itn/ja/Decimal.h"
#include "textnorm/src/itn/ja/Fraction.h"
#include "textnorm/src/itn/ja/Ordinal.h"
#include "textnorm/src/itn/ja/Time.h"
#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/itn/zh/Date.h"
#include "textnorm/src/itn/zh/Decimal.h"
#include "textnorm/src/itn/zh/Fraction.h"
#include "textnorm/src/itn/zh/Money.h"
#include "textnorm/src/itn/zh/Ordinal.h"
#include "textnorm/src/itn/zh/Time.h"
#include "textnorm/src/itn/zh/WordTable.h"
#include "textnorm/src/tn/de/Date.h"
#include "textnorm/src/tn/de/Electronic.h"
#include "textnorm/src/tn/de/Measure.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/de/Money.h"
#include "textnorm/src/tn/de/Time.h"
#include "textnorm/src/tn/en/Address.h"
#include "textnorm/src/tn/en/Alphanumeric.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/Electronic.h"
#include "textnorm/src/tn/en/Measure.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/en/Money.h"
#include "textnorm/src/tn/en/Time.h"
#include "textnorm/src/tn/es/Date.h"
#include "textnorm/src/tn/es/Electronic.h"
#include "textnorm/src/tn/es/Measure.h"
#include "textnorm/src/tn/es/Mod.h"
#include "textnorm/src/tn/es/Money.h"
#include "textnorm/src/tn/fr/Date.h"
#include "textnorm/src/tn/fr/Electronic.h"
#include "textnorm/src/tn/fr/Measure.h"
#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/src/tn/fr/Money.h"
#include "textnorm/src/tn/fr/Time.h"
#include "textnorm/src/tn/hi/Date.h"
#include "textnorm/src/tn/hi/Electronic.h"
#include "textnorm/src/tn/hi/Measure.h"
#include "textnorm/src/tn/hi/Mod.h"
#include "textnorm/src/tn/hi/Money.h"
#include "textnorm/src/tn/hi/Time.h"
#include "textnorm/src/tn/ja/Date.h"
#include "textnorm/src/tn/ja/Electronic.h"
#include "textnorm/src/tn/ja/Measure.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/ja/Money.h"
#include "textnorm/src/tn/ja/Time.h"
#include "textnorm/src/tn/zh/Date.h"
#include "textnorm/src/tn/zh/Electronic.h"
#include "textnorm/src/tn/zh/Measure.h"
#include "textnorm/src/tn/zh/Mod.h"
#include "textnorm/src/tn/zh/Money.h"
#include "textnorm/src/tn/zh/Time.h"

namespace txnorm {

RuleSet core_rules() {
  RuleSet rules;
  rules.itn_de.punctuation = &itn_de_punctuation_tag;
  return rules;
}

const RuleSet& installed_rules() {
  // The language rules plug in here: each language's taggers, passes and
  // written-to-spoken rules set their entries of the table (see Rules.h for
  // the entry of every rule), for example
  //   rules.itn_en.money = &itn_en_money_tag;
  //   rules.tn_de.money = &tn_de_money_expand;
  // An entry left empty never answers.
  static const RuleSet rules = [] {
    RuleSet r = core_rules();
    // English spoken-to-written.
    r.itn_en.whitelist = &itn_en_whitelist_tag;
    r.itn_en.word_table = &itn_en_word_table_tag;
    r.itn_en.word = &itn_en_word_tag;
    r.itn_en.money = &itn_en_money_tag;
    r.itn_en.measure = &itn_en_measure_tag;
    r.itn_en.date = &itn_en_date_tag;
    r.itn_en.time = &itn_en_time_tag;
    r.itn_en.electronic = &itn_en_electronic_tag;
    r.itn_en.decimal = &itn_en_decimal_tag;
    r.itn_en.fraction = &itn_en_fraction_tag;
    r.itn_en.ordinal = &itn_en_ordinal_tag;
    r.itn_en.telephone = &itn_en_telephone_tag;
    r.itn_en.cardinal = &itn_en_cardinal_tag;
    r.itn_en.cardinal_parse = &itn_en_cardinal_parse;
    r.itn_en.cardinal_sequence_parse = &itn_en_cardinal_parse_paired;
    // German spoken-to-written.
    r.itn_de.whitelist = &itn_de_whitelist_tag;
    r.itn_de.punctuation = &itn_de_word_table_tag;
    r.itn_de.time = &itn_de_time_tag;
    r.itn_de.date = &itn_de_date_tag;
    r.itn_de.money = &itn_de_money_tag;
    r.itn_de.measure = &itn_de_measure_tag;
    r.itn_de.electronic = &itn_de_electronic_tag;
    r.itn_de.ordinal = &itn_de_ordinal_tag;
    r.itn_de.fraction = &itn_de_fraction_tag;
    r.itn_de.decimal = &itn_de_decimal_tag;
    r.itn_de.cardinal = &itn_de_cardinal_tag;
    r.itn_de.telephone = &itn_de_telephone_tag;
    r.itn_de.cardinal_parse = &itn_de_cardinal_parse;
    r.itn_de.number_words_split = &itn_de_split_compounds;
    // French spoken-to-written.
    r.itn_fr.title = &itn_fr_title_tag;
    r.itn_fr.punctuation = &itn_fr_punctuation_tag;
    r.itn_fr.electronic = &itn_fr_electronic_tag;
    r.itn_fr.time = &itn_fr_time_tag;
    r.itn_fr.date = &itn_fr_date_tag;
    r.itn_fr.money = &itn_fr_money_tag;
    r.itn_fr.measure = &itn_fr_measure_tag;
    r.itn_fr.email = &itn_fr_email_tag;
    r.itn_fr.fraction = &itn_fr_fraction_tag;
    r.itn_fr.ordinal = &itn_fr_ordinal_tag;
    r.itn_fr.decimal = &itn_fr_decimal_tag;
    r.itn_fr.cardinal = &itn_fr_cardinal_tag;
    r.itn_fr.digit_groups = &itn_fr_digit_groups_tag;
    // Hindi spoken-to-written passes.
    r.itn_hi.whitelist = &itn_hi_whitelist_tag;
    r.itn_hi.money = &itn_hi_money_tag;
    r.itn_hi.date = &itn_hi_date_tag;
    r.itn_hi.time = &itn_hi_time_tag;
    r.itn_hi.measure = &itn_hi_measure_tag;
    r.itn_hi.fraction = &itn_hi_fraction_tag;
    r.itn_hi.ordinal = &itn_hi_ordinal_tag;
    r.itn_hi.decimal = &itn_hi_decimal_tag;
    r.itn_hi.cardinal = &itn_hi_cardinal_tag;
    r.itn_hi.telephone = &itn_hi_telephone_tag;
    r.itn_hi.address = &itn_hi_address_tag;
    // Spanish spoken-to-written.
    r.itn_es.whitelist = &itn_es_whitelist_tag;
    r.itn_es.table = &itn_es_table_tag;
    r.itn_es.time = &itn_es_time_tag;
    r.itn_es.date = &itn_es_date_tag;
    r.itn_es.money = &itn_es_money_tag;
    r.itn_es.measure = &itn_es_measure_tag;
    r.itn_es.electronic = &itn_es_electronic_tag;
    r.itn_es.ordinal = &itn_es_ordinal_tag;
    r.itn_es.fraction = &itn_es_fraction_tag;
    r.itn_es.decimal = &itn_es_decimal_tag;
    r.itn_es.cardinal = &itn_es_cardinal_tag;
    r.itn_es.telephone = &itn_es_telephone_tag;
    // Japanese spoken-to-written passes.
    r.itn_ja.fraction = &itn_ja_fraction_tag;
    r.itn_ja.decimal = &itn_ja_decimal_tag;
    r.itn_ja.date = &itn_ja_date_tag;
    r.itn_ja.time = &itn_ja_time_tag;
    r.itn_ja.ordinal = &itn_ja_ordinal_tag;
    r.itn_ja.cardinal = &itn_ja_cardinal_tag;
    // Chinese spoken-to-written passes.
    r.itn_zh.word_table = &itn_zh_word_table_tag;
    r.itn_zh.money = &itn_zh_money_tag;
    r.itn_zh.fraction = &itn_zh_fraction_tag;
    r.itn_zh.time = &itn_zh_time_tag;
    r.itn_zh.decimal = &itn_zh_decimal_tag;
    r.itn_zh.date = &itn_zh_date_tag;
    r.itn_zh.ordinal = &itn_zh_ordinal_tag;
    r.itn_zh.cardinal = &itn_zh_cardinal_tag;
    // English written-to-spoken.
    r.tn_en.whitelist = &tn_en_whitelist_expand;
    r.tn_en.section = &tn_en_section_expand;
    r.tn_en.money = &tn_en_money_expand;
    r.tn_en.measure = &tn_en_measure_expand;
    r.tn_en.address = &tn_en_address_expand;
    r.tn_en.date = &tn_en_date_expand;
    r.tn_en.time = &tn_en_time_expand;
    r.tn_en.fraction = &tn_en_fraction_expand;
    r.tn_en.electronic = &tn_en_electronic_expand;
    r.tn_en.range = &tn_en_range_expand;
    r.tn_en.digit_groups = &tn_en_digit_groups_expand;
    r.tn_en.ordinal = &tn_en_ordinal_expand;
    r.tn_en.decimal = &tn_en_decimal_expand;
    r.tn_en.cardinal = &tn_en_cardinal_expand;
    r.tn_en.alphanumeric = &tn_en_alphanumeric_expand;
    r.tn_en.symbol = &tn_en_symbol_expand;
    r.tn_en.number_to_words = &tn_en_number_to_words;
    // German written-to-spoken.
    r.tn_de.whitelist = &tn_de_whitelist_expand;
    r.tn_de.money = &tn_de_money_expand;
    r.tn_de.measure = &tn_de_measure_expand;
    r.tn_de.date = &tn_de_date_expand;
    r.tn_de.time = &tn_de_time_expand;
    r.tn_de.electronic = &tn_de_electronic_expand;
    r.tn_de.telephone = &tn_de_telephone_expand;
    r.tn_de.ordinal = &tn_de_ordinal_expand;
    r.tn_de.decimal = &tn_de_decimal_expand;
    r.tn_de.cardinal = &tn_de_cardinal_expand;
    // Spanish written-to-spoken.
    r.tn_es.whitelist = &tn_es_whitelist_expand;
    r.tn_es.money = &tn_es_money_expand;
    r.tn_es.measure = &tn_es_measure_expand;
    r.tn_es.date = &tn_es_date_expand;
    r.tn_es.time = &tn_es_time_expand;
    r.tn_es.electronic = &tn_es_electronic_expand;
    r.tn_es.telephone = &tn_es_telephone_expand;
    r.tn_es.ordinal = &tn_es_ordinal_expand;
    r.tn_es.decimal = &tn_es_decimal_expand;
    r.tn_es.cardinal = &tn_es_cardinal_expand;
    // French written-to-spoken.
    r.tn_fr.whitelist = &tn_fr_whitelist_expand;
    r.tn_fr.money = &tn_fr_money_expand;
    r.tn_fr.measure = &tn_fr_measure_expand;
    r.tn_fr.date = &tn_fr_date_expand;
    r.tn_fr.time = &tn_fr_time_expand;
    r.tn_fr.electronic = &tn_fr_electronic_expand;
    r.tn_fr.telephone = &tn_fr_telephone_expand;
    r.tn_fr.ordinal = &tn_fr_ordinal_expand;
    r.tn_fr.decimal = &tn_fr_decimal_expand;
    r.tn_fr.cardinal = &tn_fr_cardinal_expand;
    // Hindi written-to-spoken.
    r.tn_hi.whitelist = &tn_hi_whitelist_expand;
    r.tn_hi.money = &tn_hi_money_expand;
    r.tn_hi.measure = &tn_hi_measure_expand;
    r.tn_hi.date = &tn_hi_date_expand;
    r.tn_hi.time = &tn_hi_time_expand;
    r.tn_hi.electronic = &tn_hi_electronic_expand;
    r.tn_hi.telephone = &tn_hi_telephone_expand;
    r.tn_hi.ordinal = &tn_hi_ordinal_expand;
    r.tn_hi.decimal = &tn_hi_decimal_expand;
    r.tn_hi.cardinal = &tn_hi_cardinal_expand;
    // Japanese written-to-spoken.
    r.tn_ja.whitelist = &tn_ja_whitelist_expand;
    r.tn_ja.money = &tn_ja_money_expand;
    r.tn_ja.measure = &tn_ja_measure_expand;
    r.tn_ja.date = &tn_ja_date_expand;
    r.tn_ja.time = &tn_ja_time_expand;
    r.tn_ja.electronic = &tn_ja_electronic_expand;
    r.tn_ja.telephone = &tn_ja_telephone_expand;
    r.tn_ja.ordinal = &tn_ja_ordinal_expand;
    r.tn_ja.decimal = &tn_ja_decimal_expand;
    r.tn_ja.cardinal = &tn_ja_cardinal_expand;
    // Chinese written-to-spoken.
    r.tn_zh.whitelist = &tn_zh_whitelist_expand;
    r.tn_zh.money = &tn_zh_money_expand;
    r.tn_zh.measure = &tn_zh_measure_expand;
    r.tn_zh.date = &tn_zh_date_expand;
    r.tn_zh.time = &tn_zh_time_expand;
    r.tn_zh.electronic = &tn_zh_electronic_expand;
    r.tn_zh.telephone = &tn_zh_telephone_expand;
    r.tn_zh.ordinal = &tn_zh_ordinal_expand;
    r.tn_zh.decimal = &tn_zh_decimal_expand;
    r.tn_zh.cardinal = &tn_zh_cardinal_expand;
    return r;
  }();
  return rules;
}

}  // namespace txnorm
