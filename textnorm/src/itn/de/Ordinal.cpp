#include "textnorm/src/itn/de/Ordinal.h"

#include <utility>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"

namespace txnorm {
namespace {

// ITN_DE_KEPT_ORDINAL_WORDS: the forms in -e, -er, -em, -es of null to neun.
constexpr std::string_view kKeptOrdinalWords[] = {
    "nullte",  "nullter",  "nulltem",  "nulltes",  "erste",    "erster",    "erstem",    "erstes",
    "zweite",  "zweiter",  "zweitem",  "zweites",  "dritte",   "dritter",   "drittem",   "drittes",
    "vierte",  "vierter",  "viertem",  "viertes",  "fünfte",   "fünfter",   "fünftem",   "fünftes",
    "sechste", "sechster", "sechstem", "sechstes", "siebte",   "siebter",   "siebtem",   "siebtes",
    "achte",   "achter",   "achtem",   "achtes",   "neunte",   "neunter",   "neuntem",   "neuntes",
};

constexpr std::string_view kLeadingWords[] = {"dem", "der", "des", "die", "das", "den",
                                              "am",  "im",  "vom", "zum", "beim"};

// Not "sten" or "ten": those forms are not read.
constexpr std::string_view kEndings[] = {"stem", "stes", "ster", "ste", "tem", "tes", "ter", "te"};

constexpr std::pair<std::string_view, std::string_view> kStems[] = {
    {"er", "eins"},   {"ers", "eins"},  {"ach", "acht"},  {"elf", "elf"},    {"zwei", "zwei"},
    {"drit", "drei"}, {"vier", "vier"}, {"sieb", "sieben"}, {"neun", "neun"}, {"zehn", "zehn"},
    {"fünf", "fünf"}, {"sechs", "sechs"}, {"zwölf", "zwölf"}};

}  // namespace

std::optional<std::string> itn_de_ordinal_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  for (std::string_view kept : kKeptOrdinalWords) {
    if (t == kept) return std::string(t);
  }
  std::string_view lead;
  std::string_view r = t;
  for (std::string_view word : kLeadingWords) {
    if (t.size() > word.size() && t.starts_with(word) && t[word.size()] == ' ') {
      lead = t.substr(0, word.size());
      r = t.substr(word.size() + 1);
      break;
    }
  }
  for (std::string_view ending : kEndings) {
    if (!r.ends_with(ending)) continue;
    std::string_view stem = de::drop_suffix(r, ending);
    for (const auto& [from, to] : kStems) {
      if (stem == from) {
        stem = to;
        break;
      }
    }
    auto value = itn_de_cardinal_parse(stem);
    if (!value || *value < 10) continue;
    std::string written = de::to_decimal(*value) + ".";
    if (lead.empty()) return written;
    return lowered.original(lead) + " " + written;
  }
  return std::nullopt;
}

}  // namespace txnorm
