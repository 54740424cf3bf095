#include "textnorm/src/itn/de/Measure.h"

#include <bitset>
#include <memory>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/itn/de/Decimal.h"
#include "textnorm/src/itn/de/Fraction.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

const GermanUnit ITN_DE_MEASURE_UNITS[26] = {
    {"kilowattstunden", "kwh"}, {"kilowattstunde", "kwh"}, {"mikrometer", "μm"}, {"millimeter", "mm"},
    {"zentimeter", "cm"},       {"kilometer", "km"},       {"millivolt", "mv"},  {"milliliter", "ml"},
    {"kilogramm", "kg"},        {"milligramm", "mg"},      {"meter", "m"},       {"gramm", "g"},
    {"tonnen", "t"},            {"tonne", "t"},            {"liter", "l"},       {"stunden", "h"},
    {"stunde", "h"},            {"minuten", "min"},        {"minute", "min"},    {"sekunden", "s"},
    {"sekunde", "s"},           {"hertz", "hz"},           {"volt", "v"},        {"watt", "w"},
    {"fuß", "ft"},              {"fuss", "ft"},
};

const GermanUnit ITN_DE_AREA_VOLUME_UNITS[4] = {
    {"quadrat kilometer", "km²"},
    {"quadrat meter", "m²"},
    {"kubik zentimeter", "cm³"},
    {"kubik meter", "m³"},
};

namespace {

constexpr GermanUnit kSpeedUnits[] = {
    {"kilometer pro stunde", "km/h"},
    {"meter pro sekunde", "m/s"},
};

std::optional<std::string> number_with_scale(std::string_view text, const de::LoweredSpan* span) {
  static constexpr std::string_view kScales[] = {"millionen", "million", "milliarden", "milliarde"};
  for (std::string_view s : kScales) {
    if (!text.ends_with(s)) continue;
    std::string_view before = trim(de::drop_suffix(text, s));
    // A number holding a group of a million or more is no multiplier of the
    // scale word; it is read whole below.
    if (de::has_large_scale_group(before)) continue;
    auto value = de::amount_value(before);
    if (!value) continue;
    std::string_view word = text.substr(text.size() - s.size());
    return de::to_decimal(*value) + " " + (span ? span->original(word) : std::string(word));
  }
  return std::nullopt;
}

std::optional<std::string> measure_number(std::string_view text, const de::LoweredSpan* span) {
  if (text.empty()) return std::nullopt;
  if (auto fraction = itn_de_fraction_tag(text)) return fraction;
  if (de::contains(text, "komma")) return itn_de_decimal_tag(span ? span->original(text) : std::string(text));
  if (auto scaled = number_with_scale(text, span)) return scaled;
  if (auto value = de::amount_value(text)) return de::to_decimal(*value);
  if (text == "null") return "0";
  return std::nullopt;
}

std::optional<std::string_view> unit_named(std::string_view text, const GermanUnit* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (text == units[i].name) return units[i].abbreviation;
  }
  return std::nullopt;
}

// Whether a unit name of the speed, area and volume or plain lists may end
// the text: every name ends in one of a few byte pairs, so a text ending in
// another pair ends with none of them.
bool may_end_with_unit(std::string_view t) {
  struct Ends {
    std::bitset<1 << 16> pairs;
    bool fits = true;  // false: a name shorter than two bytes, which the pairs cannot stand for
  };
  static const auto ends = [] {
    auto e = std::make_unique<Ends>();
    auto add = [&](const GermanUnit* units, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) {
        std::string_view name = units[i].name;
        if (name.size() < 2) {
          e->fits = false;
          continue;
        }
        e->pairs.set(static_cast<unsigned char>(name[name.size() - 2]) << 8 |
                     static_cast<unsigned char>(name.back()));
      }
    };
    add(kSpeedUnits, std::size(kSpeedUnits));
    add(ITN_DE_AREA_VOLUME_UNITS, std::size(ITN_DE_AREA_VOLUME_UNITS));
    add(ITN_DE_MEASURE_UNITS, std::size(ITN_DE_MEASURE_UNITS));
    return e;
  }();
  if (!ends->fits) return true;
  if (t.size() < 2) return false;
  return ends->pairs.test(static_cast<unsigned char>(t[t.size() - 2]) << 8 | static_cast<unsigned char>(t.back()));
}

std::optional<std::string> measure_tag(std::string_view span, bool screen_fast) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();

  // "fünf pro sekunde" -> "5 /s".
  if (std::size_t at = t.find(" pro "); at != std::string_view::npos) {
    std::string_view unit_text = trim(t.substr(at + 5));
    auto unit = unit_named(unit_text, ITN_DE_AREA_VOLUME_UNITS, std::size(ITN_DE_AREA_VOLUME_UNITS));
    if (!unit) unit = unit_named(unit_text, ITN_DE_MEASURE_UNITS, std::size(ITN_DE_MEASURE_UNITS));
    if (unit) {
      if (auto number = measure_number(trim(t.substr(0, at)), &lowered)) return *number + " /" + std::string(*unit);
    }
  }

  // Every form below needs a unit name at the end of the text ("minus" is
  // taken off the front only).
  if (screen_fast && !may_end_with_unit(t)) return std::nullopt;

  for (const GermanUnit& speed : kSpeedUnits) {
    if (!t.ends_with(speed.name)) continue;
    if (auto number = measure_number(trim(de::drop_suffix(t, speed.name)), &lowered)) {
      return *number + " " + std::string(speed.abbreviation);
    }
    break;
  }

  for (const GermanUnit& unit : ITN_DE_AREA_VOLUME_UNITS) {
    if (!t.ends_with(unit.name)) continue;
    if (auto number = measure_number(trim(de::drop_suffix(t, unit.name)), &lowered)) {
      return *number + " " + std::string(unit.abbreviation);
    }
    break;
  }

  std::string sign;
  if (t.starts_with("minus ")) {
    sign = "-";
    t.remove_prefix(6);
  }
  for (const GermanUnit& unit : ITN_DE_MEASURE_UNITS) {
    if (!t.ends_with(unit.name)) continue;
    auto number = measure_number(trim(de::drop_suffix(t, unit.name)), &lowered);
    if (!number) return std::nullopt;
    return sign + *number + " " + std::string(unit.abbreviation);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_de_measure_number(std::string_view text) { return measure_number(text, nullptr); }

std::optional<std::string> itn_de_measure_tag(std::string_view span) { return measure_tag(span, true); }

std::optional<std::string> itn_de_measure_tag_reference(std::string_view span) { return measure_tag(span, false); }

}  // namespace txnorm
