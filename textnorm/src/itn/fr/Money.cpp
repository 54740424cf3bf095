#include "textnorm/src/itn/fr/Money.h"

#include <array>
#include <vector>

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/Decimal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 10> kMoneyScales = {
    "trillions", "trillion", "billiards", "billiard", "billions",
    "billion",   "milliards", "milliard", "millions", "million"};

struct Currency {
  std::vector<std::string_view> names;  // plural first
  std::string_view symbol;
  std::vector<std::string_view> minor_names;
  bool minor_only;  // "cinquante centimes" alone is an amount
};

const std::vector<Currency>& currencies() {
  static const std::vector<Currency> table{
      {{"euros", "euro"}, "€", {"centimes", "centime"}, true},
      {{"dollars", "dollar"}, "$", {}, false},
      {{"livres", "livre"}, "£", {"pence"}, true},
      {{"francs suisses", "franc suisse"}, "CHF", {"centimes", "centime"}, true},
      {{"wons", "won"}, "₩", {}, false},
      {{"yens", "yen"}, "¥", {}, false},
  };
  return table;
}

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// Major and minor amounts with the symbol: "2,05 €"; a minor text of three
// characters or more is kept whole.
std::string with_minor(const std::string& major, const std::string& minor, std::string_view symbol) {
  return fr::concat({major, ",", minor.size() < 2 ? "0" : "", minor, " ", symbol});
}

std::string with_symbol(const std::string& amount, std::string_view symbol) {
  return fr::concat({amount, " ", symbol});
}

// Where `before` + `word` + `after` first occurs in the text, without
// building the pattern; npos when it does not.
std::size_t find_around(std::string_view text, std::string_view before, std::string_view word,
                        std::string_view after) {
  for (std::size_t p = text.find(word); p != std::string_view::npos; p = text.find(word, p + 1)) {
    if (p < before.size()) continue;
    if (text.substr(p - before.size(), before.size()) != before) continue;
    if (text.substr(p + word.size(), after.size()) != after) continue;
    return p - before.size();
  }
  return std::string_view::npos;
}

// The amount in front of a scale word and "de": "deux millions de dollars".
std::optional<std::string> scale_form(std::string_view lowered) {
  std::string spaced;
  std::string_view s = lowered;
  if (fr::contains(lowered, "-")) {
    spaced.assign(lowered);
    for (std::string_view scale : kMoneyScales) {
      spaced = replace_all(spaced, fr::concat({"-", scale}), fr::concat({" ", scale}));
    }
    s = spaced;
  }
  for (std::string_view scale : kMoneyScales) {
    std::size_t at = find_around(s, " ", scale, " de ");
    if (at == std::string_view::npos) at = find_around(s, " ", scale, " d'");
    if (at == std::string_view::npos) at = find_around(s, " ", scale, " d’");
    if (at == std::string_view::npos) continue;
    auto amount = itn_fr_money_amount(s.substr(0, at));
    if (!amount) return std::nullopt;
    return fr::concat({*amount, " ", s.substr(at + 1)});
  }
  return std::nullopt;
}

enum class Outcome { found, next_name, give_up };

// The patterns of one spoken currency name, in order: "<n> et <minor>", "<n>
// <minor>", "<n>" at the end.
Outcome currency_name(std::string_view l, std::string_view name, const Currency& currency,
                      std::optional<std::string>& result) {
  if (!fr::contains(l, name)) return Outcome::next_name;
  if (std::size_t at = find_around(l, " ", name, " et "); at != std::string_view::npos) {
    std::string_view after = l.substr(at + name.size() + 5);
    for (std::string_view minor_name : currency.minor_names) {
      if (!ends_with(after, minor_name)) continue;
      auto major = itn_fr_money_amount(l.substr(0, at));
      auto minor = itn_fr_money_amount(trim(fr::drop_suffix(after, minor_name.size())));
      if (!major || !minor) return Outcome::give_up;
      result = with_minor(*major, *minor, currency.symbol);
      return Outcome::found;
    }
    // No minor name: the words after "et" are the minor amount, or this is
    // not the pattern.
    if (auto minor = itn_fr_money_amount(after)) {
      auto major = itn_fr_money_amount(l.substr(0, at));
      if (!major) return Outcome::give_up;
      result = with_minor(*major, *minor, currency.symbol);
      return Outcome::found;
    }
  }
  if (std::size_t at = find_around(l, " ", name, " "); at != std::string_view::npos) {
    std::string_view after = l.substr(at + name.size() + 2);
    if (!after.empty()) {
      auto major = itn_fr_money_amount(l.substr(0, at));
      auto minor = itn_fr_money_amount(after);
      if (major && minor) {
        result = with_minor(*major, *minor, currency.symbol);
        return Outcome::found;
      }
    }
  }
  if (ends_with(l, name) && l.size() > name.size() && l[l.size() - name.size() - 1] == ' ') {
    const std::size_t ending_size = name.size() + 1;
    auto major = itn_fr_money_amount(trim(fr::drop_suffix(l, ending_size)));
    if (!major) return Outcome::give_up;
    result = with_symbol(*major, currency.symbol);
    return Outcome::found;
  }
  return Outcome::next_name;
}

}  // namespace

std::optional<std::string> itn_fr_money_amount(std::string_view text) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  std::string lowered = fr::lower(trimmed);
  if (lowered == "zero" || lowered == "zéro") return std::string("0");
  if (fr::contains(lowered, " virgule ") || fr::contains(lowered, "virgule ")) {
    return fr::decimal_tag_lowered(lowered);
  }
  auto value = itn_fr_number_words(lowered);
  if (!value) return std::nullopt;
  auto value64 = fr::to_int64(*value);
  if (!value64) return std::nullopt;
  return fr::to_grouped_decimal(*value64);
}

std::optional<std::string> itn_fr_money_tag(std::string_view span) {
  std::string_view l = fr::lowered_span(span);
  // Every form names a currency, its minor unit, or a scale word (all of
  // which hold "illi") before "de".
  static constexpr std::string_view kNeeded[] = {"euro", "dollar", "livre", "franc", "won",
                                                 "yen",  "centime", "pence", "illi"};
  bool possible = false;
  for (std::string_view needed : kNeeded) {
    if (fr::contains(l, needed)) {
      possible = true;
      break;
    }
  }
  if (!possible) return std::nullopt;
  if (fr::contains(l, "illi")) {
    if (auto scaled = scale_form(l)) return scaled;
  }

  for (const Currency& currency : currencies()) {
    std::optional<std::string> result;
    bool gave_up = false;
    for (std::string_view name : currency.names) {
      Outcome outcome = currency_name(l, name, currency, result);
      if (outcome == Outcome::found) return result;
      if (outcome == Outcome::give_up) {
        gave_up = true;
        break;
      }
    }
    if (gave_up || !currency.minor_only) continue;
    for (std::string_view minor_name : currency.minor_names) {
      const std::string ending = fr::concat({" ", minor_name});
      if (!ends_with(l, ending)) continue;
      auto value = itn_fr_number_words(fr::lower(trim(fr::drop_suffix(l, ending.size()))));
      if (value && *value >= 0 && *value <= 99) {
        return fr::concat({"0,", fr::to_decimal_pad2(*value), " ", currency.symbol});
      }
    }
  }
  return std::nullopt;
}

}  // namespace txnorm
