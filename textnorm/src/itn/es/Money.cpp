#include "textnorm/src/itn/es/Money.h"

#include <array>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using es::Int128;

// Scale words of the scale form, in matching order.
constexpr std::string_view kScaleWords[] = {"millones", "millón", "billones", "billón"};

// Substrings that mark a large round amount.
constexpr std::string_view kLargeMarkers[] = {"millones", "millón", "mil", "billones", "billón"};

std::optional<std::string_view> digit_char(std::string_view word) {
  static constexpr std::pair<std::string_view, std::string_view> kDigits[] = {
      {"cero", "0"}, {"uno", "1"},  {"un", "1"},   {"dos", "2"},  {"tres", "3"},  {"cuatro", "4"},
      {"cinco", "5"}, {"seis", "6"}, {"siete", "7"}, {"ocho", "8"}, {"nueve", "9"},
  };
  for (const auto& [w, d] : kDigits) {
    if (w == word) return d;
  }
  return std::nullopt;
}

std::optional<Int128> N(std::string_view text) { return itn_es_number_words(text); }

std::string sym(const EsCurrency& c) { return std::string(c.symbol); }

std::string amount_and_cents(const EsCurrency& c, Int128 whole, Int128 cents) {
  return sym(c) + es::to_decimal(whole) + "," + es::to_decimal_pad2(cents);
}

bool ends_with_minor(std::string_view text, const EsCurrency& c) {
  for (std::string_view m : c.minor) {
    if (es::ends_with(text, m)) return true;
  }
  return false;
}

// Result of one form: a written amount, or a hand-over to the next form.
using FormResult = std::optional<std::string>;

FormResult two_amounts(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      std::size_t at = es::find_joined(text, " ", m, " y ");
      if (at == std::string_view::npos) continue;
      std::string_view after = text.substr(at + m.size() + 4);
      if (!es::ends_with(after, m)) continue;
      auto x = N(text.substr(0, at));
      auto y = N(es::drop_suffix(after, m));
      if (!x || !y) return std::nullopt;
      return sym(c) + es::to_decimal(*x) + " y " + sym(c) + es::to_decimal(*y);
    }
  }
  return std::nullopt;
}

// `text` is the prepared `span`.
FormResult scale_form(std::string_view span, std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      if (!es::ends_with(text, m) || !es::drop_suffix(text, m).ends_with("de ")) continue;
      std::string_view amount = trim(text.substr(0, text.size() - m.size() - 3));
      std::optional<std::string_view> scale;
      for (std::string_view s : kScaleWords) {
        if (es::ends_with(amount, s)) {
          scale = s;
          break;
        }
      }
      if (!scale) continue;
      std::string_view scale_piece = amount.substr(amount.size() - scale->size());
      std::string_view phrase = trim(es::drop_suffix(amount, *scale));
      if (std::size_t at = phrase.find(" punto "); at != std::string_view::npos) {
        auto whole = N(phrase.substr(0, at));
        if (!whole) return std::nullopt;
        std::string decimals;
        for (std::string_view word : split_white_space(phrase.substr(at + 7))) {
          if (auto d = digit_char(word)) {
            decimals += *d;
          } else if (auto v = N(word)) {
            decimals += es::to_decimal(*v);
          } else {
            return std::nullopt;
          }
        }
        return sym(c) + es::to_decimal(*whole) + "." + decimals + " " + es::spoken_form(span, scale_piece);
      }
      auto value = N(phrase);
      if (!value) return std::nullopt;
      return sym(c) + es::to_decimal(*value) + " " + es::spoken_form(span, scale_piece);
    }
  }
  return std::nullopt;
}

FormResult large_round(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      if (!es::ends_with(text, m)) continue;
      std::string_view amount = trim(es::drop_suffix(text, m));
      if (amount.empty()) continue;
      bool large = false;
      for (std::string_view marker : kLargeMarkers) large = large || es::contains(amount, marker);
      if (!large) continue;
      auto value = N(amount);
      if (!value) return std::nullopt;
      if (*value <= 999) continue;
      return sym(c) + es::to_decimal(*value);
    }
  }
  return std::nullopt;
}

FormResult major_and_minor(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view minor : c.minor) {
      if (!es::ends_with(text, minor)) continue;
      std::string_view rest = trim(es::drop_suffix(text, minor));
      for (std::string_view m : c.major) {
        std::size_t at = std::string_view::npos;
        std::size_t length = 0;
        for (std::string_view joint : {" y ", " con ", " "}) {
          at = es::find_joined(rest, "", m, joint);
          if (at != std::string_view::npos) {
            length = m.size() + joint.size();
            break;
          }
        }
        if (at == std::string_view::npos) continue;
        auto x = N(rest.substr(0, at));
        auto y = N(rest.substr(at + length));
        if (!x || !y) return std::nullopt;
        return amount_and_cents(c, *x, *y);
      }
    }
  }
  return std::nullopt;
}

FormResult major_inside(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      std::size_t at = es::find_joined(text, " ", m, " ");
      if (at == std::string_view::npos) continue;
      if (ends_with_minor(text, c)) continue;
      auto x = N(text.substr(0, at));
      auto y = N(text.substr(at + m.size() + 2));
      if (!x || !y) return std::nullopt;
      return amount_and_cents(c, *x, *y);
    }
  }
  return std::nullopt;
}

}  // namespace

const std::vector<EsCurrency>& ITN_ES_CURRENCIES() {
  static const std::vector<EsCurrency> currencies = {
      {{"dólares estadounidenses", "dólares americanos"}, "US$", {"centavos", "centavo"}},
      {{"pesos mexicanos", "peso mexicano"}, "Mex$", {"centavos", "centavo"}},
      {{"dólar", "dólares"}, "$", {"centavos", "centavo", "céntimos", "céntimo"}},
      {{"euro", "euros"}, "€", {"centavos", "centavo", "céntimos", "céntimo"}},
      {{"peso", "pesos"}, "$", {"centavos", "centavo"}},
      {{"yen", "yenes"}, "¥", {"centavos", "centavo"}},
      {{"peseta", "pesetas"}, "₧", {}},
      {{"colón", "colones"}, "₡", {}},
      {{"won", "wones"}, "₩", {"chon", "chones"}},
      {{"quetzal", "quetzales"}, "q", {}},
  };
  return currencies;
}

std::optional<std::string> itn_es_money_con_form(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      std::size_t at = es::find_joined(text, " ", m, " con ");
      if (at == std::string_view::npos) continue;
      auto x = N(text.substr(0, at));
      auto y = N(text.substr(at + m.size() + 6));
      if (!x || !y) return std::nullopt;
      return amount_and_cents(c, *x, *y);
    }
  }
  return std::nullopt;
}

std::optional<std::string> itn_es_money_major_form(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.major) {
      if (!es::ends_with(text, m)) continue;
      std::string_view amount = trim(es::drop_suffix(text, m));
      if (amount.empty()) continue;
      auto value = N(amount);
      if (!value) return std::nullopt;
      return sym(c) + es::to_decimal(*value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> itn_es_money_cents_form(std::string_view text) {
  struct Minor {
    std::string_view names[2];
    std::string_view prefix;
  };
  static constexpr Minor kMinors[] = {{{"centavos", "centavo"}, "$0,"}, {{"céntimos", "céntimo"}, "€0,"}};
  for (const Minor& minor : kMinors) {
    for (std::string_view name : minor.names) {
      if (!es::ends_with(text, name)) continue;
      std::string_view amount = trim(es::drop_suffix(text, name));
      if (amount.empty()) continue;
      auto value = N(amount);
      if (!value) return std::nullopt;
      return std::string(minor.prefix) + es::to_decimal_pad2(*value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> itn_es_money_minor_form(std::string_view text) {
  for (const EsCurrency& c : ITN_ES_CURRENCIES()) {
    for (std::string_view m : c.minor) {
      if (!es::ends_with(text, m)) continue;
      std::string_view amount = trim(es::drop_suffix(text, m));
      if (amount.empty()) continue;
      auto value = N(amount);
      if (!value) return std::nullopt;
      return sym(c) + "0," + es::to_decimal_pad2(*value);
    }
  }
  return std::nullopt;
}

namespace {

// Every form needs a major or minor currency name somewhere in the text, and
// each name holds one of these stems. One pass over the text, comparing only
// where a stem's first byte stands.
bool names_a_currency(std::string_view text) {
  // "colones" is written without the accent of "colón".
  static constexpr std::string_view kStems[] = {"dólar", "peso",    "euro",    "yen",     "peseta", "colón",
                                                "colon", "won",     "quetzal", "centavo", "céntimo", "chon"};
  static const std::array<bool, 256> kFirst = [] {
    std::array<bool, 256> first{};
    for (std::string_view stem : kStems) first[static_cast<unsigned char>(stem[0])] = true;
    return first;
  }();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!kFirst[static_cast<unsigned char>(text[at])]) continue;
    std::string_view rest = text.substr(at);
    for (std::string_view stem : kStems) {
      if (rest.starts_with(stem)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> itn_es_money_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view text = lowered;
  if (!es::contains(text, " ") || !names_a_currency(text)) return std::nullopt;
  if (auto written = two_amounts(text)) return written;
  if (auto written = scale_form(span, text)) return written;
  using Form = FormResult (*)(std::string_view);
  static constexpr Form kForms[] = {large_round,           major_and_minor,         major_inside,
                                    itn_es_money_con_form, itn_es_money_major_form, itn_es_money_cents_form,
                                    itn_es_money_minor_form};
  for (Form form : kForms) {
    if (auto written = form(text)) return written;
  }
  return std::nullopt;
}

}  // namespace txnorm
