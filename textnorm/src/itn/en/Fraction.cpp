#include "textnorm/src/itn/en/Fraction.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct Denominator {
  long value;
  bool plural;
};

struct OrdinalDenominator {
  std::string_view word;
  long value;
  bool plural_only;
};

constexpr OrdinalDenominator kOrdinals[] = {
    {"third", 3, false},          {"fourth", 4, false},        {"fifth", 5, false},
    {"sixth", 6, false},          {"seventh", 7, false},       {"eighth", 8, false},
    {"ninth", 9, false},          {"tenth", 10, false},        {"eleventh", 11, false},
    {"twelfth", 12, false},       {"thirteenth", 13, false},   {"fourteenth", 14, false},
    {"fifteenth", 15, false},     {"sixteenth", 16, false},    {"seventeenth", 17, false},
    {"eighteenth", 18, false},    {"nineteenth", 19, false},   {"twentieth", 20, false},
    {"thirtieth", 30, false},     {"fortieth", 40, false},     {"fiftieth", 50, false},
    {"sixtieth", 60, false},      {"seventieth", 70, false},   {"eightieth", 80, false},
    {"ninetieth", 90, false},     {"hundredth", 100, true},    {"thousandth", 1000, true},
    {"millionth", 1000000, true}, {"billionth", 1000000000, true},
};

std::optional<Denominator> denominator(std::string_view word) {
  if (word == "half") return Denominator{2, false};
  if (word == "halves") return Denominator{2, true};
  if (word == "quarter") return Denominator{4, false};
  if (word == "quarters") return Denominator{4, true};
  bool plural = word.ends_with('s');
  if (plural) word.remove_suffix(1);
  for (const auto& entry : kOrdinals) {
    if (entry.word != word) continue;
    if (entry.plural_only && !plural) return std::nullopt;
    return Denominator{entry.value, plural};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_en_fraction_tag(std::string_view span) {
  if (en::is_ascii(span) && (!itn_en_all_number_words(span, {}, true) ||
                              !denominator(en::LowerWord(en::last_ascii_word(span)).view()))) {
    return std::nullopt;
  }
  std::string lowered = lower_full(span);
  std::vector<std::string_view> words = en::split_words(lowered);
  if (words.size() < 2) return std::nullopt;
  std::optional<Denominator> d = denominator(words.back());
  if (!d) return std::nullopt;
  std::optional<__int128> numerator = itn_en_cardinal_parse(en::join_words(words, 0, words.size() - 1));
  if (!numerator || *numerator <= 0) return std::nullopt;
  if (!d->plural && *numerator != 1) return std::nullopt;
  return en::to_decimal(*numerator) + "/" + std::to_string(d->value);
}

}  // namespace txnorm
