#include "textnorm/src/fst/driver/GrammarDriver.h"

#include <algorithm>
#include <optional>

#include "textnorm/src/fst/driver/TaggedTokens.h"
#include "textnorm/src/fst/mod/GrammarStore.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

std::string run_language(std::string_view text, GrammarId classify_id, GrammarId verbalize_id,
                         std::optional<GrammarId> post_id, std::string_view separator) {
  const Grammar* classify = grammar_for(classify_id);
  const Grammar* verbalize = grammar_for(verbalize_id);
  const Grammar* post = post_id ? grammar_for(*post_id) : nullptr;
  if (!classify || !verbalize) return std::string(text);
  return fst_tn_driver(*classify, *verbalize, post, text, separator);
}

bool is_ascii_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

}  // namespace

std::string fst_tn_driver(const Grammar& classify, const Grammar& verbalize, const Grammar* postprocess,
                          std::string_view text, std::string_view separator) {
  std::optional<std::string> tagged = fst_apply(classify, text);
  if (!tagged) return std::string(text);

  std::size_t cursor = 0;
  FieldList tokens = fst_parse_tokens(*tagged, cursor);

  std::string joined;
  bool first = true;
  for (const TaggedField& token : tokens) {
    FieldList single{token};
    TokenCandidates candidates(single);
    std::string piece;
    while (auto candidate = candidates.next()) {
      if (auto spoken = fst_apply(verbalize, *candidate)) {
        piece = std::move(*spoken);
        break;
      }
    }
    if (!first) joined += separator;
    first = false;
    joined += piece;
  }

  std::string spoken(trim(collapse_spaces(joined)));
  if (postprocess) {
    if (auto post = fst_apply(*postprocess, spoken)) spoken = std::move(*post);
  }
  for (std::string_view mark : {" .", " ,", " !", " ?", " ;", " :"}) {
    spoken = replace_all(spoken, mark, mark.substr(1));
  }
  return match_punctuation_spacing(text, spoken);
}

std::string match_punctuation_spacing(std::string_view reference, std::string_view text) {
  std::string ref(reference);
  if (ref.find("``") != std::string::npos && text.find("``") == std::string_view::npos) {
    ref = replace_all(ref, "``", "\"");
  }
  const std::u32string in = to_code_points(ref);
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    next_code_point(text, pos);
    out.emplace_back(text.substr(at, pos - at));
  }
  auto same = [](const std::string& element, char32_t c) {
    std::string encoded;
    append_utf8(encoded, c);
    return element == encoded;
  };

  for (char32_t m = 0x21; m <= 0x7E; ++m) {
    if (!is_ascii_punctuation(m)) continue;
    if (in.find(m) == std::u32string::npos) continue;
    const std::string mark(1, static_cast<char>(m));
    const auto count_in = static_cast<std::size_t>(std::count(in.begin(), in.end(), m));
    const auto count_out = static_cast<std::size_t>(std::count(out.begin(), out.end(), mark));
    const bool equal = count_in == count_out;
    std::size_t i = 0, o = 0;
    while (in.find(m, i) != std::u32string::npos) {
      while (o < out.size() && out[o] != mark) ++o;
      if (o >= out.size()) break;
      i = in.find(m, i);
      const bool valid = (i > 0 && o > 0 && same(out[o - 1], in[i - 1])) ||
                         (i + 1 < in.size() && o + 1 < out.size() && same(out[o + 1], in[i + 1]));
      if (!equal && !valid) {
        ++i;
        continue;
      }
      if (i > 0 && o > 0) {
        if (out[o - 1] == " " && in[i - 1] != U' ') {
          out[o - 1].clear();
        } else if (out[o - 1] != " " && in[i - 1] == U' ') {
          out[o - 1] += ' ';
        }
      }
      if (i + 1 < in.size() && o + 1 < out.size()) {
        if (out[o + 1] == " " && in[i + 1] != U' ') {
          out[o + 1].clear();
        } else if (out[o + 1] != " " && in[i + 1] == U' ') {
          out[o] += ' ';
        }
      }
      ++i;
      ++o;
    }
  }
  std::string joined;
  for (const std::string& element : out) joined += element;
  return collapse_spaces(joined);
}

std::string fst_tn_de(std::string_view text) {
  return run_language(text, GrammarId::de_classify, GrammarId::de_verbalize, std::nullopt, " ");
}
std::string fst_tn_en(std::string_view text) {
  return run_language(text, GrammarId::en_classify, GrammarId::en_verbalize, GrammarId::en_postprocess, " ");
}
std::string fst_tn_es(std::string_view text) {
  return run_language(text, GrammarId::es_classify, GrammarId::es_verbalize, std::nullopt, " ");
}
std::string fst_tn_fr(std::string_view text) {
  return run_language(text, GrammarId::fr_classify, GrammarId::fr_verbalize, std::nullopt, " ");
}
std::string fst_tn_hi(std::string_view text) {
  return run_language(text, GrammarId::hi_classify, GrammarId::hi_verbalize, GrammarId::hi_postprocess, " ");
}
std::string fst_tn_ja(std::string_view text) {
  return run_language(text, GrammarId::ja_classify, GrammarId::ja_verbalize, std::nullopt, "");
}
std::string fst_tn_zh(std::string_view text) {
  return run_language(text, GrammarId::zh_classify, GrammarId::zh_verbalize, std::nullopt, "");
}

std::string fst_tn(std::string_view text, Language language) {
  switch (language) {
    case Language::de: return fst_tn_de(text);
    case Language::en: return fst_tn_en(text);
    case Language::es: return fst_tn_es(text);
    case Language::fr: return fst_tn_fr(text);
    case Language::hi: return fst_tn_hi(text);
    case Language::ja: return fst_tn_ja(text);
    case Language::zh: return fst_tn_zh(text);
  }
  return std::string(text);
}

}  // namespace txnorm
