#include "textnorm/src/tn/zh/Mod.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"
#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {
namespace {

struct Scale {
  std::uint64_t value;
  std::string_view word;
};
constexpr Scale ZH_SCALES[] = {
    {10000000000000000ull, "jing"}, {1000000000000ull, "zhao"}, {100000000ull, "yi"}, {10000ull, "wan"}};

constexpr std::string_view kOrdinalMarker = "\xE7\xAC\xAC";  // 第

// The pieces of one group of four digits, at most one "ling" for the places
// it skips.
class GroupReader {
 public:
  explicit GroupReader(std::uint32_t n) : teen_(n >= 10 && n <= 19) {
    if (n >= 1000) {
      add(TN_ZH_DIGIT_WORDS[n / 1000], " qian");
      std::uint32_t r = n % 1000;
      if (r >= 100) {
        hundreds(r);
      } else if (r != 0) {
        add("ling");
        tens_or_unit(r);
      }
    } else if (n >= 100) {
      hundreds(n);
    } else if (n != 0) {
      tens_or_unit(n);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  void add(std::string_view word, std::string_view place = {}) {
    if (!out_.empty()) out_ += ' ';
    out_ += word;
    out_ += place;
  }
  void hundreds(std::uint32_t r) {
    add(TN_ZH_DIGIT_WORDS[r / 100], " bai");
    std::uint32_t s = r % 100;
    if (s >= 10) {
      tens_or_unit(s);
    } else if (s != 0) {
      add("ling");
      tens_or_unit(s);
    }
  }
  void tens_or_unit(std::uint32_t s) {
    if (s >= 10) {
      if (teen_) {
        add("shi");
      } else {
        add(TN_ZH_DIGIT_WORDS[s / 10], " shi");
      }
      s %= 10;
      if (s == 0) return;
    }
    add(TN_ZH_DIGIT_WORDS[s]);
  }

  bool teen_;  // 10..19 read "shi", not "yi shi"
  std::string out_;
};

}  // namespace

std::string tn_zh_group_words(std::uint32_t n) { return GroupReader(n % 10000).take(); }

std::string tn_zh_unsigned_words(std::uint64_t n) {
  std::string out;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  for (const Scale& scale : ZH_SCALES) {
    if (n < scale.value) continue;
    add(concat({tn_zh_group_words(static_cast<std::uint32_t>(n / scale.value)), " ", scale.word}));
    n %= scale.value;
  }
  if (n != 0) {
    // "ling" only before a last remainder below a thousand.
    if (n <= 999 && !out.empty()) add("ling");
    add(tn_zh_group_words(static_cast<std::uint32_t>(n)));
  }
  return out;
}

std::string tn_zh_number_to_words(std::int64_t value) {
  if (value == 0) return "ling";
  // Unsigned negation: the most negative value has no signed magnitude.
  if (value < 0) return "fu " + tn_zh_unsigned_words(~static_cast<std::uint64_t>(value) + 1);
  return tn_zh_unsigned_words(static_cast<std::uint64_t>(value));
}

std::string tn_zh_digit_words(std::string_view text) { return tn_spell_digits(Language::zh, text); }

std::optional<std::string> tn_zh_whitelist_expand(std::string_view span) {
  return tn_whitelist_lookup(TN_ZH_WHITELIST(), span);
}

std::vector<std::string> tn_zh_digit_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_zh_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::zh, "jia");
}

std::optional<std::string> tn_zh_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.size() <= 2) return std::nullopt;
  std::string_view number;
  if (t.starts_with(kOrdinalMarker)) {
    number = trim(t.substr(kOrdinalMarker.size()));
  } else if (t.ends_with("st") || t.ends_with("nd") || t.ends_with("rd") || t.ends_with("th")) {
    number = t.substr(0, t.size() - 2);
  } else {
    return std::nullopt;
  }
  auto value = en_parse_digits_i64(number);
  if (!value || *value < 1) return std::nullopt;
  return "di " + tn_zh_number_to_words(*value);
}

std::optional<std::string> tn_zh_decimal_expand(std::string_view span) {
  return tn_decimal_rule(span, ZH_SCALE_WORDS, &tn_point_only, ZH_NUMBER_READING);
}

std::optional<std::string> tn_zh_cardinal_expand(std::string_view span) {
  return tn_cardinal_rule(span, U" ,.\u00A0", ZH_NUMBER_READING);
}

}  // namespace txnorm
