#include "textnorm/src/itn/fr/Measure.h"

#include <unordered_set>

#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Support.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct UnitEnding {
  std::string_view ending;  // begins with a blank: the unit follows a word
  std::string_view symbol;
};

constexpr UnitEnding kPerUnitEndings[] = {
    {" par kilomètre carré", "/km²"}, {" par mètre carré", "/m²"}, {" par mètre cube", "/m³"},
    {" par kilomètre", "/km"},        {" par mètre", "/m"},        {" par seconde", "/s"},
    {" par heure", "/h"},             {" par minute", "/min"},     {" par litre", "/l"},
};

constexpr UnitEnding kSpeedEndings[] = {
    {" kilomètres par heure", "km/h"}, {" kilomètre par heure", "km/h"}, {" kilomètres heure", "km/h"},
    {" kilomètre heure", "km/h"},      {" mètres par seconde", "m/s"},   {" mètre par seconde", "m/s"},
};

constexpr UnitEnding kAreaVolumeEndings[] = {
    {" kilomètres carrés", "km²"},  {" kilomètre carré", "km²"},  {" mètres carrés", "m²"},
    {" mètre carré", "m²"},         {" centimètres carrés", "cm²"}, {" centimètre carré", "cm²"},
    {" mètres cubes", "m³"},        {" mètre cube", "m³"},        {" centimètres cubes", "cm³"},
    {" centimètre cube", "cm³"},
};

constexpr UnitEnding kUnitEndings[] = {
    {" kilomètres", "km"},      {" kilomètre", "km"},      {" mètres", "m"},
    {" mètre", "m"},            {" centimètres", "cm"},    {" centimètre", "cm"},
    {" millimètres", "mm"},     {" millimètre", "mm"},     {" micromètres", "µm"},
    {" micromètre", "µm"},      {" kilogrammes", "kg"},    {" kilogramme", "kg"},
    {" grammes", "g"},          {" gramme", "g"},          {" tonnes", "t"},
    {" tonne", "t"},            {" litres", "l"},          {" litre", "l"},
    {" millilitres", "ml"},     {" millilitre", "ml"},     {" heures", "h"},
    {" heure", "h"},            {" minutes", "min"},       {" minute", "min"},
    {" secondes", "s"},         {" seconde", "s"},         {" degrés celsius", "°C"},
    {" degré celsius", "°C"},   {" degrés", "°"},          {" degré", "°"},
    {" gigaoctets", "Go"},      {" gigaoctet", "Go"},      {" mégaoctets", "Mo"},
    {" mégaoctet", "Mo"},       {" kilooctets", "Ko"},     {" kilooctet", "Ko"},
    {" kilowatts", "kW"},       {" kilowatt", "kW"},       {" watts", "W"},
    {" watt", "W"},             {" pourcent", "%"},
};

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

template <std::size_t N>
const UnitEnding* find_ending(std::string_view text, const UnitEnding (&endings)[N]) {
  for (const UnitEnding& e : endings) {
    if (ends_with(text, e.ending)) return &e;
  }
  return nullptr;
}

// The last word of every ending: a text whose last word is none of them
// matches no ending.
bool last_word_may_end_a_unit(std::string_view text) {
  static const std::unordered_set<std::string_view> last_words = [] {
    std::unordered_set<std::string_view> words;
    auto add = [&words](const auto& endings) {
      for (const UnitEnding& e : endings) words.insert(e.ending.substr(e.ending.rfind(' ') + 1));
    };
    add(kPerUnitEndings);
    add(kSpeedEndings);
    add(kAreaVolumeEndings);
    add(kUnitEndings);
    return words;
  }();
  std::size_t blank = text.rfind(' ');
  if (blank == std::string_view::npos) return false;
  return last_words.count(text.substr(blank + 1)) != 0;
}

// The number before a unit ending, written, or nothing.
std::optional<std::string> number_before(std::string_view text, const UnitEnding& unit) {
  return itn_fr_measure_number(trim(fr::drop_suffix(text, unit.ending.size())));
}

}  // namespace

std::optional<std::string> itn_fr_measure_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  if (!last_word_may_end_a_unit(text)) return std::nullopt;
  if (const UnitEnding* unit = find_ending(text, kPerUnitEndings)) {
    if (auto number = number_before(text, *unit)) return *number + " " + std::string(unit->symbol);
  }
  if (const UnitEnding* unit = find_ending(text, kSpeedEndings)) {
    if (auto number = number_before(text, *unit)) return *number + " " + std::string(unit->symbol);
  }
  std::string_view rest = text;
  bool negative = false;
  if (rest.size() > 5 && rest.substr(0, 6) == "moins ") {
    negative = true;
    rest.remove_prefix(6);
  }
  const UnitEnding* unit = find_ending(rest, kAreaVolumeEndings);
  if (!unit) unit = find_ending(rest, kUnitEndings);
  if (!unit) return std::nullopt;
  auto number = number_before(rest, *unit);
  if (!number) return std::nullopt;
  return fr::concat({negative ? "-" : "", *number, " ", unit->symbol});
}

}  // namespace txnorm
