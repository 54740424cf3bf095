// The rules tried at a word before the general path: slash dates, ordinal
// days of a month, days and years after a month, spoken decimals and dotted
// numbers, and numbers that open with the article "a".
#include "processing/internal/NumberWords.h"

#include "text/Unicode.h"

namespace zorel::numberwords {
namespace {

Outcome replaceWith(std::size_t end, std::string text) {
  Outcome o;
  o.kind = Outcome::Kind::replace;
  o.end = end;
  o.text = std::move(text);
  return o;
}

std::optional<std::int64_t> unitValue(std::string_view w) { return lookup(tables().unitWords, w); }
std::optional<std::int64_t> ordinalValue(std::string_view w) { return lookup(tables().ordinalWords, w); }

std::optional<std::int64_t> dayCompound(std::string_view tens, std::string_view second) {
  std::int64_t base;
  if (tens == "twenty") base = 20;
  else if (tens == "thirty") base = 30;
  else return std::nullopt;
  std::optional<std::int64_t> v = unitValue(second);
  if (!v) v = ordinalValue(second);
  if (!v || *v < 1 || *v > 9) return std::nullopt;
  if (base + *v >= 32) return std::nullopt;
  return base + *v;
}

std::optional<std::int64_t> dayWord(std::string_view w) {
  const Tables& tb = tables();
  if (auto v = ordinalValue(w)) return v;
  if (auto v = unitValue(w); v && *v >= 1 && *v <= 9) return v;
  if (auto v = lookup(tb.teenWords, w)) return v;
  if (auto v = lookup(tb.tensWords, w); v && (*v == 20 || *v == 30)) return v;
  return std::nullopt;
}

struct SpokenYear {
  std::int64_t year = 0;
  std::size_t words = 0;
};

std::optional<SpokenYear> spokenYear(const std::vector<std::string>& w) {
  if (w.size() < 2) return std::nullopt;
  std::int64_t base;
  if (w[0] == "nineteen") base = 1900;
  else if (w[0] == "twenty") base = 2000;
  else return std::nullopt;
  const Tables& tb = tables();
  std::optional<SpokenYear> r;
  if (auto teen = lookup(tb.teenWords, w[1])) {
    r = SpokenYear{base + *teen, 2};
  } else if (auto tens = lookup(tb.tensWords, w[1])) {
    r = SpokenYear{base + *tens, 2};
    if (w.size() > 2)
      if (auto u = unitValue(w[2])) r = SpokenYear{base + *tens + *u, 3};
  } else if (w[1] == "oh" || w[1] == "zero") {
    r = SpokenYear{base, 2};
    if (w.size() > 2)
      if (auto u = unitValue(w[2])) r = SpokenYear{base + *u, 3};
  }
  if (!r || r->year < 1900 || r->year > 2099) return std::nullopt;
  return r;
}

struct YearAt {
  std::int64_t year;
  std::size_t end;
};

// A spoken year read from token i: "nineteen ninety", "twenty twenty four".
std::optional<YearAt> spokenYearAt(const Tokens& t, std::size_t i) {
  auto run = t.collectRun(i, 4);
  if (!run || run->compoundBeforeHyphen) return std::nullopt;
  auto year = spokenYear(run->words);
  if (!year) return std::nullopt;
  auto end = t.wordsEndIndex(i, year->words);
  if (!end) return std::nullopt;
  return YearAt{year->year, *end};
}

std::string ordinalSuffix(std::int64_t day) {
  const std::int64_t h = day % 100;
  if (h == 11 || h == 12 || h == 13) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// Digit words collected after a point word: "one four" -> "14".
struct Digits {
  std::string text;
  std::size_t last = 0;
};
std::optional<Digits> digitsAfter(const Tokens& t, std::size_t pointIndex) {
  Digits d;
  std::size_t last = pointIndex;
  while (true) {
    auto next = t.nextWordIndex(last);
    if (!next) break;
    auto it = tables().digitWords.find(t.norm(*next));
    if (it == tables().digitWords.end()) break;
    d.text += it->second;
    last = *next;
  }
  if (d.text.empty()) return std::nullopt;
  d.last = last;
  return d;
}

}  // namespace

bool isDayNumber(std::string_view w) {
  if (contains(tables().dayNumberWords, w)) return true;
  auto v = readsAsNumber(w);
  return v && *v >= 1 && *v <= 31;
}

std::optional<Outcome> slashDateRule(const Tokens& t, std::size_t i) {
  auto month = readsAsNumber(t.t[i].text);
  if (!month) return std::nullopt;
  auto s1 = t.nextWordIndex(i);
  if (!s1 || t.norm(*s1) != "slash") return std::nullopt;
  auto d = t.nextWordIndex(*s1);
  if (!d) return std::nullopt;
  auto day = readsAsNumber(t.t[*d].text);
  if (!day) return std::nullopt;
  auto s2 = t.nextWordIndex(*d);
  if (!s2 || t.norm(*s2) != "slash") return std::nullopt;
  auto y = t.nextWordIndex(*s2);
  if (!y) return std::nullopt;
  auto year = readsAsNumber(t.t[*y].text);
  if (!year) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *year > 9999) return std::nullopt;
  return replaceWith(*y + 1, std::to_string(*month) + "/" + std::to_string(*day) + "/" + std::to_string(*year));
}

std::optional<Outcome> ordinalDayRule(const Tokens& t, std::size_t i) {
  std::optional<std::int64_t> day;
  std::size_t last = i;
  if (auto next = t.nextWordIndex(i)) {
    auto ord = ordinalValue(t.norm(*next));
    if (ord && *ord >= 1 && *ord <= 9)
      if (auto compound = dayCompound(t.norm(i), t.norm(*next))) {
        day = compound;
        last = *next;
      }
  }
  if (!day) {
    day = ordinalValue(t.norm(i));
    if (!day) return std::nullopt;
    last = i;
  }
  auto of = t.nextWordIndex(last);
  if (!of || t.norm(*of) != "of") return std::nullopt;
  auto month = t.nextWordIndex(*of);
  if (!month || !t.isMonthWord(*month)) return std::nullopt;
  return replaceWith(last + 1, std::to_string(*day) + ordinalSuffix(*day));
}

std::optional<Outcome> spokenYearRule(const Tokens& t, std::size_t i) {
  auto year = spokenYearAt(t, i);
  if (!year) return std::nullopt;
  return replaceWith(year->end, std::to_string(year->year));
}

std::optional<Outcome> monthDayRule(const Tokens& t, std::size_t i) {
  std::optional<std::int64_t> day;
  std::size_t end = i + 1;
  if (auto next = t.nextWordIndex(i))
    if (auto compound = dayCompound(t.norm(i), t.norm(*next)))
      if (auto e = t.wordsEndIndex(i, 2)) {
        day = compound;
        end = *e;
      }
  if (!day) {
    day = dayWord(t.norm(i));
    if (!day) return std::nullopt;
    end = i + 1;
  }
  std::string text = std::to_string(*day);
  if (end + 1 < t.size() && t.isWhitespaceOnly(end, true) && t.t[end + 1].isWord) {
    const std::string& yearText = t.t[end + 1].text;
    auto digits = readsAsNumber(yearText);
    if (text::graphemeCount(yearText) == 4 && digits && *digits >= 1000 && *digits <= 2999) {
      return replaceWith(end + 2, text + ", " + std::to_string(*digits));
    }
    if (auto year = spokenYearAt(t, end + 1)) return replaceWith(year->end, text + ", " + std::to_string(year->year));
  }
  return replaceWith(end, text);
}

std::optional<Outcome> decimalRule(const Tokens& t, std::size_t i) {
  const std::string& first = t.norm(i);
  if (!isNumberOrDigitWord(first) || first == "oh") return std::nullopt;
  std::vector<std::string> integerWords{first};
  std::size_t last = i;
  std::size_t point;
  while (true) {
    auto next = t.nextWordIndex(last);
    if (!next) return std::nullopt;
    const std::string& w = t.norm(*next);
    if (contains(tables().pointWords, w)) {
      point = *next;
      break;
    }
    if (!isNumberOrDigitWord(w)) return std::nullopt;
    if (integerWords.size() == 12) return std::nullopt;
    integerWords.push_back(w);
    last = *next;
  }
  std::string integerText;
  if (auto v = strictCardinalValue(integerWords)) {
    integerText = std::to_string(*v);
  } else {
    for (const auto& w : integerWords) {
      auto it = tables().digitWords.find(w);
      if (it == tables().digitWords.end()) return std::nullopt;
      integerText += it->second;
    }
  }
  auto fraction = digitsAfter(t, point);
  if (!fraction) return std::nullopt;
  std::string text = integerText + "." + fraction->text;
  std::size_t lastDigit = fraction->last;
  while (true) {
    auto next = t.nextWordIndex(lastDigit);
    if (!next || !contains(tables().pointWords, t.norm(*next))) break;
    auto more = digitsAfter(t, *next);
    if (!more) break;
    text += "." + more->text;
    lastDigit = more->last;
  }
  return replaceWith(lastDigit + 1, std::move(text));
}

std::optional<Outcome> articleNumberRule(const Tokens& t, std::size_t i) {
  if (t.norm(i) != "a") return std::nullopt;
  std::size_t j = i + 1;
  while (j < t.size() && !t.t[j].isWord) {
    if (!t.isWhitespaceOnly(j, true)) return std::nullopt;
    ++j;
  }
  if (j >= t.size() || j == i + 1 || !isScaleOrHundred(t.norm(j))) return std::nullopt;
  auto run = t.collectRun(j, SIZE_MAX);
  if (!run || run->compoundBeforeHyphen) return std::nullopt;
  std::vector<std::string> words{"one"};
  words.insert(words.end(), run->words.begin(), run->words.end());
  std::vector<std::size_t> indices{i};
  indices.insert(indices.end(), run->indices.begin(), run->indices.end());
  RunContext ctx;
  ctx.isFollowedByBlockingWord = t.isFollowedByBlockingWord(run->indices.back());
  auto items = chunkRun(words);
  auto segments = segmentRun(words, items, ctx);
  if (segments.empty() || !segments.front().replacement || segments.front().end - segments.front().start < 3)
    return std::nullopt;
  Outcome o;
  o.kind = Outcome::Kind::pieces;
  o.end = run->end;
  o.pieces = t.buildPieces(segments, indices);
  return o;
}

}  // namespace zorel::numberwords
