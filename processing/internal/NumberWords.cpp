#include "processing/internal/NumberWords.h"

#include <algorithm>

#include "text/Unicode.h"

namespace zorel::numberwords {
namespace {

WordSet setOf(std::initializer_list<const char*> words) {
  WordSet s;
  s.reserve(words.size() * 2);
  for (const char* w : words) s.emplace(w);
  return s;
}

Tables buildTables() {
  Tables t;
  t.unitWords = {{"zero", 0}, {"one", 1}, {"two", 2},   {"three", 3}, {"four", 4},
                 {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}};
  t.teenWords = {{"ten", 10},     {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
                 {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}};
  t.tensWords = {{"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
                 {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90}};
  t.scaleWords = {{"thousand", 1000LL}, {"million", 1000000LL}, {"billion", 1000000000LL},
                  {"trillion", 1000000000000LL}};
  t.digitWords = {{"zero", "0"}, {"oh", "0"},  {"one", "1"},   {"two", "2"},   {"three", "3"}, {"four", "4"},
                  {"five", "5"}, {"six", "6"}, {"seven", "7"}, {"eight", "8"}, {"nine", "9"}};
  t.ordinalWords = {{"first", 1},        {"second", 2},      {"third", 3},       {"fourth", 4},
                    {"fifth", 5},        {"sixth", 6},       {"seventh", 7},     {"eighth", 8},
                    {"ninth", 9},        {"tenth", 10},      {"eleventh", 11},   {"twelfth", 12},
                    {"thirteenth", 13},  {"fourteenth", 14}, {"fifteenth", 15},  {"sixteenth", 16},
                    {"seventeenth", 17}, {"eighteenth", 18}, {"nineteenth", 19}, {"twentieth", 20},
                    {"thirtieth", 30}};
  t.pointWords = setOf({"point", "dot", "decimal"});
  t.blockingWords = setOf({"fortieth", "fiftieth", "sixtieth", "seventieth", "eightieth", "ninetieth", "hundredth",
                           "thousandth", "millionth", "billionth", "trillionth", "twenties", "thirties", "forties",
                           "fifties", "sixties", "seventies", "eighties", "nineties", "hundreds", "thousands",
                           "millions", "billions", "half", "halves", "quarter", "quarters", "thirds", "fourths",
                           "fifths", "sixths", "sevenths", "eighths", "ninths", "tenths"});
  for (const auto& [w, v] : t.ordinalWords) t.blockingWords.insert(w);
  t.functionWords = setOf({"i",     "i'd",     "i'm",    "i've",    "we",    "we'd",  "we're",   "we've",
                           "you",   "you'd",   "you're", "you've",  "he",    "he'd",  "he's",    "she",
                           "she'd", "she's",   "it",     "it's",    "they",  "they'd", "they're", "they've",
                           "there", "there's", "this",   "that",    "these", "those", "the",     "my",
                           "our",   "your",    "his",    "her",     "their", "its",   "and",     "or",
                           "but",   "so",      "when",   "while",   "as",    "because", "which",  "who",
                           "where", "then",    "until",  "after",   "before", "since", "in",     "on",
                           "at",    "for",     "with",   "from",    "through", "during", "was",  "were",
                           "is",    "are",     "had",    "has",     "have",  "will",  "would"});
  t.yearMarkers = setOf({"year", "circa", "early", "late", "mid"});
  t.yearPrepositions = setOf({"in", "since", "by", "until", "till", "through", "before", "after", "during"});
  t.timePrepositions = setOf({"at", "by", "until", "till", "before", "after"});
  t.timeMarkers = setOf({"am", "pm", "est", "edt", "cst", "cdt", "mst", "mdt", "pst", "pdt", "et", "ct", "mt", "pt",
                         "utc", "gmt", "bst", "cet"});
  t.clockPrepositions = setOf({"at", "until", "till"});
  t.monthWords = setOf({"january", "jan", "february", "feb", "march", "mar", "april", "apr", "may", "june", "jun",
                        "july", "jul", "august", "aug", "september", "sep", "sept", "october", "oct", "november",
                        "nov", "december", "dec"});
  t.ambiguousMonthWords = setOf({"may", "mar", "march"});
  t.measureWords = setOf({"percent", "dollars", "dollar", "bucks", "cents", "cent", "kb", "mb", "gb", "tb",
                          "gig", "gigs", "gigabyte", "gigabytes", "megabyte", "megabytes", "terabyte",
                          "terabytes", "mm", "millimeter", "millimeters", "cm", "centimeter", "centimeters", "km",
                          "kilometer", "kilometers", "inch", "inches", "mph", "fps", "hz", "khz", "mhz", "ghz",
                          "ms", "kg", "kilograms", "lbs"});
  t.connectorWords = setOf({"to", "or", "through", "thru", "plus", "minus", "times", "equals"});
  for (const auto* map : {&t.unitWords, &t.teenWords, &t.tensWords, &t.scaleWords})
    for (const auto& [w, v] : *map) t.numberOrDigitWords.insert(w);
  for (const auto& [w, v] : t.digitWords) t.numberOrDigitWords.insert(w);
  t.numberOrDigitWords.insert("hundred");
  t.numberOrDigitWords.insert("and");
  for (const auto& [w, v] : t.ordinalWords) t.dayNumberWords.insert(w);
  for (const auto& [w, v] : t.unitWords)
    if (v >= 1) t.dayNumberWords.insert(w);
  for (const auto& [w, v] : t.teenWords) t.dayNumberWords.insert(w);
  t.dayNumberWords.insert("twenty");
  t.dayNumberWords.insert("thirty");
  return t;
}

bool isWordCharacter(std::string_view ch) { return text::isLetterOrNumber(ch); }

}  // namespace

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

bool contains(const WordSet& set, std::string_view w) { return set.find(w) != set.end(); }

std::optional<std::int64_t> lookup(const WordMap<std::int64_t>& map, std::string_view w) {
  auto it = map.find(w);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

const WordMap<Classified>& kinds() {
  static const WordMap<Classified> map = [] {
    const Tables& t = tables();
    WordMap<Classified> m;
    for (const auto& [w, v] : t.unitWords) m.emplace(w, Classified{Kind::unit, v});
    for (const auto& [w, v] : t.teenWords) m.emplace(w, Classified{Kind::teen, v});
    for (const auto& [w, v] : t.tensWords) m.emplace(w, Classified{Kind::tens, v});
    m.emplace("hundred", Classified{Kind::hundred, 100});
    for (const auto& [w, v] : t.scaleWords) m.emplace(w, Classified{Kind::scale, v});
    m.emplace("and", Classified{Kind::andWord, 0});
    return m;
  }();
  return map;
}

Classified classify(std::string_view word) {
  const auto& m = kinds();
  auto it = m.find(word);
  return it == m.end() ? Classified{} : it->second;
}

bool isNumberWord(std::string_view word) { return classify(word).kind != Kind::none; }

bool isDigitWord(std::string_view word) {
  return tables().digitWords.find(word) != tables().digitWords.end();
}

bool isNumberOrDigitWord(std::string_view word) { return contains(tables().numberOrDigitWords, word); }

bool isScaleOrHundred(std::string_view word) {
  auto k = classify(word).kind;
  return k == Kind::hundred || k == Kind::scale;
}

bool isUnitTeenOrTens(std::string_view word) {
  auto k = classify(word).kind;
  return k == Kind::unit || k == Kind::teen || k == Kind::tens;
}

std::string normalizedWord(std::string_view s) { return text::lowercased(text::trimAscii(s, "'")); }

bool isHyphenCharacter(char32_t c) { return c == 0x2D || c == 0x2010 || c == 0x2011; }

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  auto chars = text::graphemes(s);
  tokens.reserve(std::max<std::size_t>(1, chars.size() / 4));
  // Buffers are byte ranges of s: characters are contiguous.
  std::size_t wordStart = 0, wordLen = 0, sepStart = 0, sepLen = 0;
  auto emitWord = [&] {
    Token t;
    t.text = std::string(s.substr(wordStart, wordLen));
    t.isWord = true;
    t.norm = normalizedWord(t.text);
    tokens.push_back(std::move(t));
    wordLen = 0;
  };
  auto emitSep = [&] {
    Token t;
    t.text = std::string(s.substr(sepStart, sepLen));
    tokens.push_back(std::move(t));
    sepLen = 0;
  };
  for (std::size_t k = 0; k < chars.size(); ++k) {
    std::string_view ch = chars[k];
    bool word = isWordCharacter(ch);
    if (!word && ch == "'" && wordLen > 0 && k + 1 < chars.size() && isWordCharacter(chars[k + 1])) word = true;
    const std::size_t at = static_cast<std::size_t>(ch.data() - s.data());
    if (word) {
      if (sepLen > 0) emitSep();
      if (wordLen == 0) wordStart = at;
      wordLen += ch.size();
    } else {
      if (wordLen > 0) emitWord();
      if (sepLen == 0) sepStart = at;
      sepLen += ch.size();
    }
  }
  if (wordLen > 0) emitWord();
  if (sepLen > 0) emitSep();
  return tokens;
}

bool Grammar::feed(std::string_view word) {
  if (zeroSeen_) return false;
  const Classified c = classify(word);
  switch (c.kind) {
    case Kind::unit:
      if (state_ == State::afterUnit || state_ == State::afterTeen) return false;
      if (c.value == 0 && state_ != State::start) return false;
      if (c.value == 0) zeroSeen_ = true;
      group_ += c.value;
      state_ = State::afterUnit;
      return true;
    case Kind::teen:
    case Kind::tens:
      if (state_ == State::afterUnit || state_ == State::afterTeen || state_ == State::afterTens) return false;
      group_ += c.value;
      state_ = c.kind == Kind::teen ? State::afterTeen : State::afterTens;
      return true;
    case Kind::hundred:
      if (state_ != State::afterUnit && state_ != State::afterTeen && state_ != State::afterTens) return false;
      if (hundredUsed_ || group_ < 1 || group_ > 99) return false;
      if (group_ > 9 && lastScale_ != 0) return false;
      group_ *= 100;
      hundredUsed_ = true;
      state_ = State::afterHundred;
      return true;
    case Kind::scale:
      if (state_ == State::afterAnd || group_ < 1) return false;
      if (lastScale_ != 0 && c.value >= lastScale_) return false;
      total_ += group_ * c.value;
      group_ = 0;
      hundredUsed_ = false;
      lastScale_ = c.value;
      state_ = State::afterScale;
      return true;
    case Kind::andWord:
      if (state_ != State::afterHundred && state_ != State::afterScale) return false;
      state_ = State::afterAnd;
      return true;
    case Kind::none:
      return false;
  }
  return false;
}

std::optional<std::int64_t> strictCardinalValue(const std::vector<std::string>& words, std::size_t from,
                                                std::size_t to) {
  to = std::min(to, words.size());
  if (from >= to) return std::nullopt;
  Grammar g;
  for (std::size_t k = from; k < to; ++k)
    if (!g.feed(words[k])) return std::nullopt;
  if (words[to - 1] == "and") return std::nullopt;
  return g.value();
}

std::optional<std::int64_t> readsAsNumber(std::string_view s) {
  // Only ASCII digits read as a decimal integer; digits of other scripts do not.
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// ---- Neighbourhood queries ----

bool Tokens::isSoftSeparator(std::size_t k) const {
  const Token& tok = t[k];
  if (tok.isWord || tok.text.empty()) return false;
  for (char32_t c : text::scalarsOf(tok.text)) {
    if (isHyphenCharacter(c)) continue;
    if (text::isWhiteSpace(c) && !text::isLineBreak(c)) continue;
    return false;
  }
  return true;
}

bool Tokens::isWhitespaceOnly(std::size_t k, bool allowLineBreaks) const {
  const Token& tok = t[k];
  if (tok.isWord || tok.text.empty()) return false;
  for (char32_t c : text::scalarsOf(tok.text)) {
    if (!text::isWhiteSpace(c)) return false;
    if (!allowLineBreaks && text::isLineBreak(c)) return false;
  }
  return true;
}

std::optional<std::size_t> Tokens::nextWordIndex(std::size_t i) const {
  for (std::size_t j = i + 1; j < t.size(); ++j) {
    if (t[j].isWord) return j;
    if (!isSoftSeparator(j)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> Tokens::previousWordIndex(std::size_t i) const {
  if (i == 0) return std::nullopt;
  std::size_t j = i;
  bool sawSeparator = false;
  while (j > 0) {
    --j;
    if (t[j].isWord) return sawSeparator ? std::optional<std::size_t>(j) : std::nullopt;
    if (!isWhitespaceOnly(j, true)) return std::nullopt;
    sawSeparator = true;
  }
  return std::nullopt;
}

std::optional<std::string> Tokens::wordAfter(std::size_t k) const {
  if (k + 2 >= t.size()) return std::nullopt;
  if (!isWhitespaceOnly(k + 1, true) || !t[k + 2].isWord) return std::nullopt;
  return t[k + 2].norm;
}

std::optional<std::size_t> Tokens::wordsEndIndex(std::size_t start, std::size_t n) const {
  if (start >= t.size() || !t[start].isWord || n == 0) return std::nullopt;
  std::size_t last = start;
  for (std::size_t k = 1; k < n; ++k) {
    auto next = nextWordIndex(last);
    if (!next) return std::nullopt;
    last = *next;
  }
  return last + 1;
}

std::optional<std::size_t> Tokens::previousWordAcrossCommas(std::size_t i) const {
  if (i == 0) return std::nullopt;
  std::size_t j = i;
  bool sawSeparator = false;
  while (j > 0) {
    --j;
    if (t[j].isWord) return sawSeparator ? std::optional<std::size_t>(j) : std::nullopt;
    if (t[j].text.empty()) return std::nullopt;
    for (char32_t c : text::scalarsOf(t[j].text))
      if (c != ',' && !text::isWhiteSpace(c)) return std::nullopt;
    sawSeparator = true;
  }
  return std::nullopt;
}

bool Tokens::isMonthWord(std::size_t k) const {
  if (k >= t.size()) return false;
  const std::string& w = t[k].norm;
  if (!contains(tables().monthWords, w)) return false;
  if (!contains(tables().ambiguousMonthWords, w)) return true;
  auto chars = text::graphemes(t[k].text);
  return !chars.empty() && text::isUppercase(chars.front());
}

std::optional<Run> Tokens::collectRun(std::size_t start, std::size_t maxWords) const {
  if (start >= t.size() || !t[start].isWord) return std::nullopt;
  const std::string& first = t[start].norm;
  if (!isNumberOrDigitWord(first) || first == "oh") return std::nullopt;
  Run run;
  run.words.reserve(6);
  run.indices.reserve(6);
  std::vector<bool> hyphenBefore;
  run.words.push_back(first);
  run.indices.push_back(start);
  hyphenBefore.push_back(false);
  run.end = start + 1;
  if (maxWords == 1) return run;
  while (true) {
    std::size_t j = run.indices.back() + 1;
    bool gapHyphen = false;
    bool soft = true;
    while (j < t.size() && !t[j].isWord) {
      if (!isSoftSeparator(j)) {
        soft = false;
        break;
      }
      for (char32_t c : text::scalarsOf(t[j].text))
        if (isHyphenCharacter(c)) gapHyphen = true;
      ++j;
    }
    if (!soft || j >= t.size()) return run;
    const std::string& w = t[j].norm;
    if (isNumberOrDigitWord(w)) {
      run.words.push_back(w);
      run.indices.push_back(j);
      hyphenBefore.push_back(gapHyphen);
      run.end = j + 1;
      if (run.words.size() >= maxWords) return run;
      continue;
    }
    // The run ends before this word; a number compounded into it with a
    // hyphen ("twenty five-year-old") keeps its words.
    if (gapHyphen && run.words.size() >= 2 && isDigitWord(run.words.back()) && !hyphenBefore.back()) {
      auto items = chunkRun(run.words);
      if (!items.empty() && items.back().isNumber && items.back().chunk.count > 1) {
        run.compoundBeforeHyphen = true;
        return run;
      }
      run.words.pop_back();
      run.indices.pop_back();
      run.end = run.indices.back() + 1;
    }
    return run;
  }
}

namespace {

struct Prefix {
  std::size_t count = 0;
  std::int64_t value = 0;
};

std::optional<Prefix> longestPrefix(const std::vector<std::string>& words, std::size_t p, bool allowSplit) {
  Grammar g;
  std::optional<Prefix> best;
  for (std::size_t k = p; k < words.size(); ++k) {
    if (!g.feed(words[k])) break;
    if (g.state() != Grammar::State::start && g.state() != Grammar::State::afterAnd) best = Prefix{k - p + 1, g.value()};
  }
  if (!allowSplit || !best || best->count < 2) return best;
  const std::size_t e = p + best->count;
  if (e >= words.size() || !isScaleOrHundred(words[e])) return best;
  for (std::size_t j = p + 1; j < e; ++j) {
    auto inner = longestPrefix(words, j, false);
    if (!inner || j + inner->count <= e) continue;
    const std::size_t cut = (j - 1 > p && words[j - 1] == "and") ? j - 1 : j;
    if (auto v = strictCardinalValue(words, p, cut)) return Prefix{cut - p, *v};
  }
  return best;
}

}  // namespace

std::vector<RunItem> chunkRun(const std::vector<std::string>& words) {
  std::vector<RunItem> items;
  std::size_t p = 0;
  while (p < words.size()) {
    if (words[p] == "oh" && !items.empty() && items.back().isNumber) {
      const CardinalChunk& prev = items.back().chunk;
      const bool smallBefore = prev.count == 1 && prev.value < 10;
      const bool digitAfter = p + 1 < words.size() && isDigitWord(words[p + 1]);
      if (smallBefore || digitAfter) {
        items.push_back(RunItem{true, CardinalChunk{p, 1, 0, true}, 0});
        p += 1;
        continue;
      }
    }
    auto prefix = longestPrefix(words, p, true);
    if (!prefix) {
      items.push_back(RunItem{false, {}, p});
      p += 1;
    } else {
      items.push_back(RunItem{true, CardinalChunk{p, prefix->count, prefix->value, false}, 0});
      p += prefix->count;
    }
  }
  return items;
}

std::string formatCardinal(const CardinalChunk& chunk, const std::vector<std::string>& words) {
  const std::string& last = words[chunk.start + chunk.count - 1];
  if (auto scale = lookup(tables().scaleWords, last); scale && *scale > 999999) {
    if (chunk.value % *scale == 0) {
      const std::int64_t k = chunk.value / *scale;
      if (k >= 1 && k <= 999) return std::to_string(k) + " " + last;
    }
  }
  std::string digits = std::to_string(chunk.value);
  if (chunk.value < 10000) return digits;
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 == 0) out.push_back(',');
    out.push_back(digits[k]);
  }
  return out;
}

namespace {

struct Reading {
  std::string text;
};

// "three thirty" -> 3:30, "three oh five" -> 3:05.
std::optional<std::string> clockReading(const std::vector<CardinalChunk>& c) {
  if (c.size() != 2 && c.size() != 3) return std::nullopt;
  if (c[0].count != 1 || c[0].isOh || c[0].value < 1 || c[0].value > 12) return std::nullopt;
  if (c.size() == 2) {
    if (c[1].isOh || c[1].count > 2 || c[1].value < 10 || c[1].value > 59) return std::nullopt;
    return std::to_string(c[0].value) + ":" + std::to_string(c[1].value);
  }
  if (!c[1].isOh || c[2].count != 1 || c[2].isOh || c[2].value < 1 || c[2].value > 9) return std::nullopt;
  return std::to_string(c[0].value) + ":0" + std::to_string(c[2].value);
}

// "nineteen ninety five" -> 1995, "nineteen oh five" -> 1905.
std::optional<std::int64_t> yearReading(const std::vector<CardinalChunk>& c) {
  if (c.size() != 2 && c.size() != 3) return std::nullopt;
  if (c[0].count != 1 || c[0].isOh || c[0].value < 10 || c[0].value > 20) return std::nullopt;
  if (c.size() == 2) {
    if (c[1].isOh || c[1].count > 2 || c[1].value < 10 || c[1].value > 99) return std::nullopt;
    return c[0].value * 100 + c[1].value;
  }
  if (!c[1].isOh || c[2].count != 1 || c[2].isOh || c[2].value < 1 || c[2].value > 9) return std::nullopt;
  return c[0].value * 100 + c[2].value;
}

}  // namespace

bool betweenRule(const std::vector<RunItem>& items, const std::vector<std::string>& words,
                 const std::optional<std::string>& precedingWord) {
  if (precedingWord != "between") return false;
  std::optional<std::size_t> andIndex;
  for (const RunItem& item : items)
    if (!item.isNumber && words[item.word] == "and") {
      andIndex = item.word;
      break;
    }
  if (!andIndex || *andIndex == 0 || *andIndex + 1 == words.size()) return false;
  for (std::size_t k = 0; k < *andIndex; ++k)
    if (isScaleOrHundred(words[k])) return false;
  bool scaleAfter = false;
  for (std::size_t k = *andIndex + 1; k < words.size(); ++k)
    if (isScaleOrHundred(words[k])) scaleAfter = true;
  if (!scaleAfter) return false;
  return isUnitTeenOrTens(words[*andIndex + 1]);
}

std::vector<RunSegment> segmentRun(const std::vector<std::string>& words, const std::vector<RunItem>& items,
                                   const RunContext& ctx) {
  const Tables& tb = tables();
  std::vector<RunSegment> segments;
  if (ctx.sharesScaleWithNeighbour || ctx.isClockPhrase || betweenRule(items, words, ctx.precedingWord)) {
    segments.push_back(RunSegment{0, words.size(), std::nullopt, false, true});
    return segments;
  }
  std::optional<std::string> previousWord = ctx.precedingWord;
  bool strayScale = false;
  std::size_t k = 0;
  while (k < items.size()) {
    if (!items[k].isNumber) {
      const std::string& w = words[items[k].word];
      segments.push_back(RunSegment{items[k].word, items[k].word + 1, std::nullopt, false, false});
      strayScale = isScaleOrHundred(w) || (w == "and" && strayScale);
      previousWord = w;
      ++k;
      continue;
    }
    std::size_t g = k;
    std::vector<CardinalChunk> chunks;
    while (g < items.size() && items[g].isNumber) chunks.push_back(items[g++].chunk);
    const std::size_t spanStart = chunks.front().start;
    const std::size_t spanEnd = chunks.back().start + chunks.back().count;
    const bool atEnd = g == items.size();
    bool onlyAndAfter = true;
    for (std::size_t a = g; a < items.size(); ++a)
      if (items[a].isNumber || words[items[a].word] != "and") onlyAndAfter = false;
    const bool keepWords = strayScale || (ctx.isFollowedByBlockingWord && onlyAndAfter);
    bool followOk;
    if (atEnd) {
      followOk = !ctx.followingWord || contains(tb.functionWords, *ctx.followingWord);
    } else {
      followOk = !items[g].isNumber && contains(tb.functionWords, words[items[g].word]);
    }
    bool yearContext = false;
    if (previousWord) {
      if (contains(tb.yearMarkers, *previousWord)) yearContext = true;
      else if (contains(tb.yearPrepositions, *previousWord)) yearContext = followOk;
    }
    if (!yearContext && spanStart == 0) yearContext = ctx.followsMonthOf;
    bool listPair = false;
    if (!atEnd && !items[g].isNumber && words[items[g].word] == "and") {
      std::size_t h = g + 1, count = 0;
      while (h < items.size() && items[h].isNumber) ++h, ++count;
      listPair = count == 1;
    }
    bool timeSlot = false;
    if (previousWord && contains(tb.timePrepositions, *previousWord)) timeSlot = true;
    else if (atEnd) timeSlot = ctx.isFollowedByLowercaseMeridiem;
    const bool meridiemAfter = atEnd && ctx.isFollowedByMeridiem;
    const bool markerAfter = atEnd && ctx.isFollowedByTimeMarker;

    auto whole = [&](std::optional<std::string> replacement, bool isProtected) {
      segments.push_back(RunSegment{spanStart, spanEnd, std::move(replacement), false, isProtected});
    };
    [&] {
      if (keepWords) return whole(std::nullopt, true);
      if (auto clock = clockReading(chunks)) {
        if (markerAfter) return whole(*clock, false);
        if (timeSlot) return whole(std::nullopt, true);
      }
      if (meridiemAfter && chunks.size() >= 2) return whole(std::nullopt, true);
      if (chunks.size() == 1) {
        if (chunks[0].count == 1 && chunks[0].value < 10) return whole(std::nullopt, false);
        return whole(formatCardinal(chunks[0], words), false);
      }
      bool allSingleDigits = true;
      for (const auto& c : chunks)
        if (c.count != 1 || c.value > 9) allSingleDigits = false;
      if (allSingleDigits) {
        std::string digits;
        for (const auto& c : chunks) digits += c.isOh ? "0" : std::to_string(c.value);
        return whole(digits, false);
      }
      if (auto year = yearReading(chunks)) {
        return whole(yearContext ? std::optional<std::string>(std::to_string(*year)) : std::nullopt, false);
      }
      if (chunks.size() >= 3 || listPair) {
        bool allMultiWord = true;
        for (const auto& c : chunks)
          if (c.count < 2 || c.isOh) allMultiWord = false;
        if (allMultiWord) {
          for (std::size_t c = 0; c < chunks.size(); ++c)
            segments.push_back(RunSegment{chunks[c].start, chunks[c].start + chunks[c].count,
                                          formatCardinal(chunks[c], words), c > 0, false});
          return;
        }
      }
      whole(std::nullopt, false);
    }();
    strayScale = false;
    k = g;
  }
  return segments;
}

std::vector<Piece> Tokens::buildPieces(const std::vector<RunSegment>& segments,
                                       const std::vector<std::size_t>& indices) const {
  std::vector<Piece> pieces;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const RunSegment& seg = segments[s];
    if (s > 0) {
      std::string between;
      for (std::size_t k = indices[seg.start - 1] + 1; k < indices[seg.start]; ++k) between += t[k].text;
      bool plain = true;
      for (char32_t c : text::scalarsOf(between))
        if (!text::isWhiteSpace(c) || text::isLineBreak(c)) plain = false;
      if (plain && seg.joinsAsListItem) between = ", ";
      pieces.push_back(Piece{std::move(between), false});
    }
    if (seg.replacement) {
      pieces.push_back(Piece{*seg.replacement, false});
    } else {
      std::string words;
      for (std::size_t k = indices[seg.start]; k <= indices[seg.end - 1]; ++k) words += t[k].text;
      pieces.push_back(Piece{std::move(words), seg.isProtected});
    }
  }
  return pieces;
}

}  // namespace zorel::numberwords
