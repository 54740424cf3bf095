#include "textnorm/src/itn/de/Ordinal.h"

#include <bitset>
#include <memory>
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

// Whether the text may end in a kept word or an ordinal ending: they all end
// in one of a few byte pairs, so a text ending in another pair is no ordinal.
bool may_end_as_ordinal(std::string_view t) {
  struct Ends {
    std::bitset<1 << 16> pairs;
    bool fits = true;  // false: a word or ending shorter than two bytes
  };
  static const auto ends = [] {
    auto e = std::make_unique<Ends>();
    auto add = [&](std::string_view word) {
      if (word.size() < 2) {
        e->fits = false;
        return;
      }
      e->pairs.set(static_cast<unsigned char>(word[word.size() - 2]) << 8 | static_cast<unsigned char>(word.back()));
    };
    for (std::string_view word : kKeptOrdinalWords) add(word);
    for (std::string_view ending : kEndings) add(ending);
    return e;
  }();
  if (!ends->fits) return true;
  if (t.size() < 2) return false;
  return ends->pairs.test(static_cast<unsigned char>(t[t.size() - 2]) << 8 | static_cast<unsigned char>(t.back()));
}

std::optional<std::string> ordinal_tag(std::string_view span, bool screen_fast) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  // A leading article is taken off the front only: the end stays the text's end.
  if (screen_fast && !may_end_as_ordinal(t)) return std::nullopt;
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

}  // namespace

std::optional<std::string> itn_de_ordinal_tag(std::string_view span) { return ordinal_tag(span, true); }

std::optional<std::string> itn_de_ordinal_tag_reference(std::string_view span) { return ordinal_tag(span, false); }

}  // namespace txnorm
