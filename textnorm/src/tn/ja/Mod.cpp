#include "textnorm/src/tn/ja/Mod.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/ja/Tables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr const auto& JA_DIGIT_WORDS = TN_JA_DIGIT_WORDS;

// The digit and place word of the thousands and hundreds, with the sound
// changes that replace them as one word.
std::string place_words(std::uint32_t digit, std::string_view place, std::string_view one,
                        std::string_view three, std::string_view six, std::string_view eight) {
  switch (digit) {
    case 1: return std::string(one);
    case 3: return std::string(three);
    case 6:
      if (!six.empty()) return std::string(six);
      break;
    case 8: return std::string(eight);
    default: break;
  }
  return concat({JA_DIGIT_WORDS[digit], " ", place});
}

constexpr std::uint64_t kTenThousand = 10000ull;
constexpr std::uint64_t kOku = 100000000ull;
constexpr std::uint64_t kManOku = 1000000000000ull;
constexpr std::uint64_t kReadingLimit = 10000000000000000ull;

std::string_view ordinal_marker() { return "\xE7\xAC\xAC"; }  // 第

}  // namespace

std::string tn_ja_group_to_words(std::uint32_t n) {
  n %= 10000;
  std::string out;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  if (n >= 1000) add(place_words(n / 1000, "sen", "sen", "sanzen", "", "hassen"));
  n %= 1000;
  if (n >= 100) add(place_words(n / 100, "hyaku", "hyaku", "sanbyaku", "roppyaku", "happyaku"));
  n %= 100;
  if (n >= 10 && n <= 19) {
    add("juu");
  } else if (n >= 20) {
    add(concat({JA_DIGIT_WORDS[n / 10], " juu"}));
  }
  if (n % 10 != 0) add(JA_DIGIT_WORDS[n % 10]);
  return out;
}

std::string tn_ja_unsigned_to_words(std::uint64_t n) {
  std::string out;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  if (n >= kOku) {
    std::uint64_t q = n / kOku;
    std::string oku;
    if (n < kManOku) {
      oku = tn_ja_group_to_words(static_cast<std::uint32_t>(q));
    } else {
      // No word for 10^12: a count of "oku" that itself holds "man".
      oku = tn_ja_group_to_words(static_cast<std::uint32_t>(n / kManOku)) + " man";
      if (std::uint64_t r = q % kTenThousand; r != 0) oku += " " + tn_ja_group_to_words(static_cast<std::uint32_t>(r));
    }
    add(oku + " oku");
    n %= kOku;
  }
  if (n >= kTenThousand) {
    add(tn_ja_group_to_words(static_cast<std::uint32_t>(n / kTenThousand)) + " man");
    n %= kTenThousand;
  }
  if (n != 0) add(tn_ja_group_to_words(static_cast<std::uint32_t>(n)));
  return out;
}

std::string tn_ja_number_to_words(std::int64_t n) {
  if (n == 0) return "zero";
  // Unsigned negation: the most negative value has no signed magnitude.
  std::uint64_t magnitude = n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  std::string words = magnitude < kReadingLimit ? tn_ja_unsigned_to_words(magnitude)
                                                : ja_digits_spoken(std::to_string(magnitude));
  return n < 0 ? "mainasu " + words : words;
}

std::optional<std::string> tn_ja_whitelist_expand(std::string_view span) {
  return tn_whitelist_lookup(TN_JA_WHITELIST(), span);
}

std::vector<std::string> tn_ja_phone_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_ja_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::ja, "purasu");
}

std::optional<std::string> tn_ja_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.starts_with(ordinal_marker())) {
    auto value = en_parse_digits_i64(t.substr(ordinal_marker().size()));
    if (value && *value >= 1) return "dai " + tn_ja_number_to_words(*value);
  }
  if (t.size() <= 2) return std::nullopt;
  std::string_view suffix = t.substr(t.size() - 2);
  if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return std::nullopt;
  auto value = en_parse_digits_i64(t.substr(0, t.size() - 2));
  if (!value || *value < 1) return std::nullopt;
  return "dai " + tn_ja_number_to_words(*value);
}

std::optional<std::string> tn_ja_decimal_expand(std::string_view span) {
  return tn_decimal_rule(span, JA_SCALE_WORDS, &tn_point_then_comma, JA_NUMBER_READING);
}

std::optional<std::string> tn_ja_cardinal_expand(std::string_view span) {
  return tn_cardinal_rule(span, U" ,.\u00A0", JA_NUMBER_READING);
}

}  // namespace txnorm
