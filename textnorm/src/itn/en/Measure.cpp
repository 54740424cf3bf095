#include "textnorm/src/itn/en/Measure.h"

#include <unordered_set>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr MeasureUnit kUnits[] = {
    {" kilo watt hours", "kWh"},
    {" giga watt hours", "gWh"},
    {" mega watt hours", "MWh"},
    {" watt hours", "Wh"},
    {" kilograms force", "kgf"},
    {" astronomical units", "au"},
    {" miles per hour", "mph"},
    {" kilometers per hour", "km/h"},
    {" square kilometers", "km\u00B2"},
    {" square kilometer", "km\u00B2"},
    {" square meters", "m\u00B2"},
    {" square meter", "m\u00B2"},
    {" square feet", "sq ft"},
    {" square foot", "sq ft"},
    {" square miles", "sq mi"},
    {" square mile", "sq mi"},
    {" cubic meters", "m\u00B3"},
    {" cubic meter", "m\u00B3"},
    {" cubic deci meters", "dm\u00B3"},
    {" cubic decimeters", "dm\u00B3"},
    {" peta bytes", "pb"},
    {" petabytes", "pb"},
    {" giga bytes", "gb"},
    {" gigabytes", "gb"},
    {" mega bytes", "mb"},
    {" megabytes", "mb"},
    {" kilo bytes", "kb"},
    {" kilobytes", "kb"},
    {" kilobits", "kb"},
    {" bytes", "b"},
    {" megawatts", "mW"},
    {" megawatt", "mW"},
    {" kilowatts", "kW"},
    {" kilowatt", "kW"},
    {" gigawatts", "gW"},
    {" watts", "W"},
    {" watt", "W"},
    {" horsepower", "hp"},
    {" gigabits per second", "gbps"},
    {" gigabit per second", "gbps"},
    {" megabits per second", "mbps"},
    {" megabit per second", "mbps"},
    {" degrees celsius", "\u00B0C"},
    {" degree celsius", "\u00B0C"},
    {" degrees fahrenheit", "\u00B0F"},
    {" degree fahrenheit", "\u00B0F"},
    {" kelvin", "K"},
    {" megahertz", "mhz"},
    {" kilohertz", "khz"},
    {" hertz", "hz"},
    {" milli volt", "mv"},
    {" millivolts", "mv"},
    {" volts", "v"},
    {" volt", "v"},
    {" mega siemens", "ms"},
    {" micrometers", "\u03BCm"},
    {" micrometer", "\u03BCm"},
    {" nanometers", "nm"},
    {" nanometer", "nm"},
    {" millimeters", "mm"},
    {" millimeter", "mm"},
    {" centimeters", "cm"},
    {" centimeter", "cm"},
    {" kilometers", "km"},
    {" kilometer", "km"},
    {" meters", "m"},
    {" meter", "m"},
    {" feet", "ft"},
    {" foot", "ft"},
    {" miles", "mi"},
    {" mile", "mi"},
    {" ounces", "oz"},
    {" ounce", "oz"},
    {" kilograms", "kg"},
    {" kilogram", "kg"},
    {" grams", "g"},
    {" gram", "g"},
    {" kilo liters", "kl"},
    {" milliliters", "ml"},
    {" milliliter", "ml"},
    {" liters", "l"},
    {" liter", "l"},
    {" c c", "cc"},
    {" hectares", "ha"},
    {" hectare", "ha"},
    {" hours", "h"},
    {" hour", "h"},
    {" lumens", "lm"},
    {" lumen", "lm"},
    {" percent", "%"},
};

// Single units known only after "per", "square" and "cubic".
constexpr MeasureUnit kExtraUnits[] = {
    {"foot", "ft"},          {"feet", "ft"},          {"mile", "mi"},
    {"miles", "mi"},         {"hour", "h"},           {"hours", "h"},
    {"gram", "g"},           {"grams", "g"},          {"meter", "m"},
    {"meters", "m"},         {"liter", "l"},          {"liters", "l"},
    {"litre", "l"},          {"litres", "l"},         {"second", "s"},
    {"seconds", "s"},        {"minute", "min"},       {"minutes", "min"},
    {"hectare", "ha"},       {"hectares", "ha"},      {"kilogram", "kg"},
    {"kilograms", "kg"},     {"kilometer", "km"},     {"kilometers", "km"},
    {"decimeter", "dm"},     {"decimeters", "dm"},    {"deci meter", "dm"},
    {"deci meters", "dm"},   {"nanometer", "nm"},     {"nanometers", "nm"},
    {"centimeter", "cm"},    {"centimeters", "cm"},   {"millimeter", "mm"},
    {"millimeters", "mm"},   {"micrometer", "\u03BCm"}, {"micrometers", "\u03BCm"},
    {"milliliter", "ml"},    {"milliliters", "ml"},
};

// The number in front of a unit, written in digits.
std::optional<std::string> read_number(std::string_view text) {
  text = en::trim(text);
  if (en::contains(text, " point ") || (text.size() > 5 && text.starts_with("point "))) {
    return itn_en_decimal_tag(text);
  }
  auto value = itn_en_cardinal_parse(text);
  if (!value) return std::nullopt;
  return en::to_decimal(*value);
}

std::string_view strip_trailing_s(std::string_view text) {
  while (text.ends_with('s')) text.remove_suffix(1);
  return text;
}

// "<number> per square <unit>" and "<number> per cubic <unit>".
std::optional<std::string> per_area_form(std::string_view text, std::size_t at, std::string_view marker,
                                         std::string_view power) {
  auto number = read_number(text.substr(0, at));
  auto symbol = itn_en_measure_unit_lookup(text.substr(at + marker.size()));
  if (!number || !symbol) return std::nullopt;
  return *number + " /" + *symbol + std::string(power);
}

// The last word of every spoken unit of the list ("hours", "celsius", ...).
const std::unordered_set<std::string_view>& unit_last_words() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> out;
    for (const MeasureUnit& unit : kUnits) out.insert(unit.spoken.substr(unit.spoken.rfind(' ') + 1));
    return out;
  }();
  return words;
}

// Every word a measure may hold besides number words.
const std::unordered_set<std::string_view>& unit_vocabulary() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> out = {"minus", "negative", "point", "per", "square", "cubic"};
    // The lookup also takes a unit without its trailing "s" ("megabyte").
    auto add = [&](std::string_view phrase) {
      for (std::string_view w : split_white_space(phrase)) {
        out.insert(w);
        out.insert(strip_trailing_s(w));
      }
    };
    for (const MeasureUnit& unit : kUnits) add(unit.spoken);
    for (const MeasureUnit& unit : kExtraUnits) add(unit.spoken);
    return out;
  }();
  return words;
}

}  // namespace

std::span<const MeasureUnit> ITN_EN_MEASURE_UNITS() { return kUnits; }

std::optional<std::string> itn_en_measure_unit_lookup(std::string_view text) {
  text = en::trim(text);
  for (const MeasureUnit& unit : kUnits) {
    std::string_view spoken = en::trim(unit.spoken);
    if (text == spoken || text == strip_trailing_s(spoken)) return std::string(unit.symbol);
  }
  for (const MeasureUnit& unit : kExtraUnits) {
    if (text == unit.spoken) return std::string(unit.symbol);
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> itn_en_measure_split(std::string_view text) {
  bool negative = false;
  if (text.size() > 5 && text.starts_with("minus ")) {
    negative = true;
    text.remove_prefix(6);
  }
  std::string unit;
  std::string_view number_text;
  if (text.size() > 14 && text.ends_with(" miles per hour")) {
    unit = "mph";
    number_text = text.substr(0, text.size() - 15);
  } else if (std::size_t at = text.find(" square "); at != std::string_view::npos) {
    auto symbol = itn_en_measure_unit_lookup(text.substr(at + 8));
    if (!symbol) return std::nullopt;
    if (*symbol == "ft") {
      unit = "sq ft";
    } else if (*symbol == "mi") {
      unit = "sq mi";
    } else {
      unit = *symbol + "\u00B2";
    }
    number_text = text.substr(0, at);
  } else if (std::size_t at2 = text.find(" cubic "); at2 != std::string_view::npos) {
    auto symbol = itn_en_measure_unit_lookup(text.substr(at2 + 7));
    if (!symbol) return std::nullopt;
    unit = *symbol + "\u00B3";
    number_text = text.substr(0, at2);
  } else {
    const MeasureUnit* match = nullptr;
    for (const MeasureUnit& u : kUnits) {
      if (text.ends_with(u.spoken)) {
        match = &u;
        break;
      }
    }
    if (!match) return std::nullopt;
    unit = match->symbol;
    number_text = text.substr(0, text.size() - match->spoken.size());
  }
  auto number = read_number(number_text);
  if (!number) return std::nullopt;
  return std::pair{negative ? "-" + *number : *number, unit};
}

std::optional<std::string> itn_en_measure_tag(std::string_view span) {
  // A measure ends with a unit word or holds "per", "square" or "cubic".
  if (en::is_ascii(span)) {
    // Number words and the words of units only.
    bool words_fit = en::for_each_ascii_word(span, [](std::string_view, std::string_view w) {
      return itn_en_is_number_word(w) || unit_vocabulary().contains(w);
    });
    if (!words_fit) return std::nullopt;
    if (!unit_last_words().contains(en::LowerWord(en::last_ascii_word(span)).view())) {
      en::LowerAscii lowered(span);
      if (!lowered.contains(" per ") && !lowered.contains(" square ") && !lowered.contains(" cubic ")) {
        return std::nullopt;
      }
    }
  }
  const std::string lowered = en::lower_trimmed(span);
  const std::string_view text = lowered;

  // The forms with a fixed compound unit, then the "per" forms; only the
  // first form whose marker the text holds is tried before the plain split.
  bool fixed_form = false;
  if (text.size() > 14 && text.ends_with(" miles per hour")) {
    fixed_form = true;
    if (auto n = read_number(text.substr(0, text.size() - 15))) return *n + " mph";
  } else if (text.size() >= 38 && text.ends_with(" kilograms force per square centimeter")) {
    fixed_form = true;
    if (auto n = read_number(text.substr(0, text.size() - 38))) return *n + " kgf/cm\u00B2";
  }
  if (!fixed_form) {
    if (std::size_t at = text.find(" per square "); at != std::string_view::npos) {
      if (auto r = per_area_form(text, at, " per square ", "\u00B2")) return r;
    } else if (std::size_t at2 = text.find(" per cubic "); at2 != std::string_view::npos) {
      if (auto r = per_area_form(text, at2, " per cubic ", "\u00B3")) return r;
    } else if (std::size_t at3 = text.find(" per "); at3 != std::string_view::npos) {
      auto quantity = itn_en_measure_split(text.substr(0, at3));
      auto symbol = itn_en_measure_unit_lookup(text.substr(at3 + 5));
      if (quantity && symbol) return quantity->first + " " + quantity->second + "/" + *symbol;
    }
  }
  if (auto quantity = itn_en_measure_split(text)) return quantity->first + " " + quantity->second;
  return std::nullopt;
}

}  // namespace txnorm
