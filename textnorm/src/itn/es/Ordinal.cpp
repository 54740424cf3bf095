#include "textnorm/src/itn/es/Ordinal.h"

#include <vector>

#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Form = EsOrdinalForm;

std::string_view indicator(Form form) {
  switch (form) {
    case Form::masculine:
      return ".\u00BA";
    case Form::feminine:
      return ".\u00AA";
    case Form::shortened:
      return ".\u1D49\u02B3";
  }
  return ".\u00BA";
}

std::string written(int value, Form form) { return std::to_string(value) + std::string(indicator(form)); }

// The low table without its last row: the lone words that stay as spoken.
bool is_kept_word(std::string_view word) {
  auto hit = ITN_ES_ORDINALS_LOW().find(word);
  return hit != ITN_ES_ORDINALS_LOW().end() && hit->second.value <= 9;
}

const EsOrdinal* find_ordinal(std::string_view word) {
  if (auto hit = ITN_ES_ORDINALS_HIGH().find(word); hit != ITN_ES_ORDINALS_HIGH().end()) return &hit->second;
  if (auto hit = ITN_ES_ORDINALS_LOW().find(word); hit != ITN_ES_ORDINALS_LOW().end()) return &hit->second;
  return nullptr;
}

}  // namespace

const es::WordMap<EsOrdinal>& ITN_ES_ORDINALS_LOW() {
  static const es::WordMap<EsOrdinal> table = {
      {"primero", {1, Form::masculine}},   {"primera", {1, Form::feminine}},   {"primer", {1, Form::shortened}},
      {"segundo", {2, Form::masculine}},   {"segunda", {2, Form::feminine}},
      {"tercero", {3, Form::masculine}},   {"tercera", {3, Form::feminine}},   {"tercer", {3, Form::shortened}},
      {"cuarto", {4, Form::masculine}},    {"cuarta", {4, Form::feminine}},
      {"quinto", {5, Form::masculine}},    {"quinta", {5, Form::feminine}},
      {"sexto", {6, Form::masculine}},     {"sexta", {6, Form::feminine}},
      {"séptimo", {7, Form::masculine}},   {"séptima", {7, Form::feminine}},
      {"octavo", {8, Form::masculine}},    {"octava", {8, Form::feminine}},
      {"noveno", {9, Form::masculine}},    {"novena", {9, Form::feminine}},
      {"undécimo", {11, Form::masculine}}, {"undécima", {11, Form::feminine}},
  };
  return table;
}

const es::WordMap<EsOrdinal>& ITN_ES_ORDINALS_HIGH() {
  static const es::WordMap<EsOrdinal> table = {
      {"décimo", {10, Form::masculine}},
      {"décima", {10, Form::feminine}},
      {"undécimo", {11, Form::masculine}},
      {"undécima", {11, Form::feminine}},
      {"decimoprimero", {11, Form::masculine}},
      {"decimoprimera", {11, Form::feminine}},
      {"decimoprimer", {11, Form::shortened}},
      {"duodécimo", {12, Form::masculine}},
      {"duodécima", {12, Form::feminine}},
      {"decimotercero", {13, Form::masculine}},
      {"decimotercera", {13, Form::feminine}},
      {"decimocuarto", {14, Form::masculine}},
      {"decimoquinto", {15, Form::masculine}},
      {"decimosexto", {16, Form::masculine}},
      {"decimoséptimo", {17, Form::masculine}},
      {"decimoctavo", {18, Form::masculine}},
      {"decimonoveno", {19, Form::masculine}},
      {"vigésimo", {20, Form::masculine}},
      {"vigésima", {20, Form::feminine}},
      {"vigesimosegundo", {22, Form::masculine}},
      {"vigesimosegunda", {22, Form::feminine}},
      {"vigesimoctavo", {28, Form::masculine}},
      {"trigésimo", {30, Form::masculine}},
      {"trigésima", {30, Form::feminine}},
      {"cuadragésimo", {40, Form::masculine}},
      {"quincuagésimo", {50, Form::masculine}},
      {"sexagésimo", {60, Form::masculine}},
      {"septuagésimo", {70, Form::masculine}},
      {"octogésimo", {80, Form::masculine}},
      {"nonagésimo", {90, Form::masculine}},
      {"centésimo", {100, Form::masculine}},
      {"centésima", {100, Form::feminine}},
  };
  return table;
}

std::string itn_es_ordinal_with_prefix(const std::optional<std::string>& label, const std::string& written) {
  if (!label) return written;
  return *label + " " + written;
}

std::optional<std::string> itn_es_ordinal_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view rest = lowered;
  std::optional<std::string> label;
  if (rest.starts_with("(")) {
    if (std::size_t close = rest.find(')'); close != std::string_view::npos) {
      label = std::string(rest.substr(0, close + 1));
      rest = trim(rest.substr(close + 1));
    }
  }
  // Every form opens with an ordinal word (a kept word is one too).
  if (!find_ordinal(es::first_word(rest))) return std::nullopt;
  if (!label && is_kept_word(rest)) return lowered;
  if (auto hit = ITN_ES_ORDINALS_HIGH().find(rest); hit != ITN_ES_ORDINALS_HIGH().end()) {
    return itn_es_ordinal_with_prefix(label, written(hit->second.value, hit->second.form));
  }
  std::vector<std::string_view> words = split_white_space(rest);
  if (words.size() < 2) return std::nullopt;
  int sum = 0;
  Form last = Form::masculine;
  for (std::string_view word : words) {
    const EsOrdinal* ordinal = find_ordinal(word);
    if (!ordinal) return std::nullopt;
    sum += ordinal->value;
    last = ordinal->form;
  }
  if (sum <= 0) return std::nullopt;
  return itn_es_ordinal_with_prefix(label, written(sum, last));
}

}  // namespace txnorm
