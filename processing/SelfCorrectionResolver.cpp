#include "processing/SelfCorrectionResolver.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

#include "processing/VoiceCommandParser.h"
#include "text/Regex.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

struct Token {
  std::string text;
  std::string separator;
  std::string core;
  std::string trailing;
  bool isProtected = false;
};

enum class CueKind { retract, del, replace, restate, bare };
enum class Category { day, month, number, name, none };

struct Cue {
  std::vector<std::string> words;
  CueKind kind;
};

using WordSet = std::unordered_set<std::string_view>;

struct Tables {
  std::vector<Cue> cues{
      {{"sorry", "i", "mean"}, CueKind::replace},  {{"sorry", "i", "meant"}, CueKind::replace},
      {{"no", "i", "mean"}, CueKind::replace},     {{"no", "i", "meant"}, CueKind::replace},
      {{"scratch", "that"}, CueKind::retract},     {{"strike", "that"}, CueKind::retract},
      {{"delete", "that"}, CueKind::del},          {{"no", "wait"}, CueKind::replace},
      {{"wait", "no"}, CueKind::replace},          {{"no", "sorry"}, CueKind::replace},
      {{"sorry", "no"}, CueKind::replace},         {{"no", "actually"}, CueKind::replace},
      {{"actually", "no"}, CueKind::replace},      {{"or", "rather"}, CueKind::replace},
      {{"i", "mean"}, CueKind::restate},           {{"i", "meant"}, CueKind::restate},
      {{"no"}, CueKind::bare},                     {{"actually"}, CueKind::bare},
  };
  WordSet scratchLeadWords{"to",   "can",  "could", "will", "would", "should", "must",  "might", "may",   "shall",
                           "i",    "you",  "we",    "they", "he",    "she",    "it",    "please", "just", "let's",
                           "lets", "don't", "didn't", "won't", "can't", "not",  "never", "and",   "or"};
  WordSet connectorWords{"at", "on",   "in",   "for",  "by",      "to",     "of",    "from", "with",
                         "and", "or", "but",  "then", "instead", "before", "after", "until"};
  WordSet greetingWords{"hi", "hey", "hello", "dear", "thanks", "sorry", "yo"};
  WordSet stutterWords{"i",    "the", "a",     "an",    "and",   "to",     "of",      "we",     "they",    "for", "with",
                       "at",   "i'm", "it's",  "we're", "you're", "they're", "i'll",  "i've",   "there's", "that's"};
  WordSet dayWords{"monday", "tuesday", "wednesday", "thursday", "friday",   "saturday",
                   "sunday", "today",   "tomorrow",  "tonight",  "yesterday"};
  WordSet monthWords{"january", "february", "april",    "june",    "july",
                     "august",  "september", "october", "november", "december"};
  WordSet ambiguousMonthWords{"march", "may"};
  WordSet numberWords{"zero",     "one",     "two",     "three",    "four",    "five",      "six",
                      "seven",    "eight",   "nine",    "ten",      "eleven",  "twelve",    "thirteen",
                      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
                      "thirty",   "forty",   "fifty",   "sixty",    "seventy", "eighty",    "ninety",
                      "hundred",  "thousand", "million", "billion", "noon",    "midnight"};
  WordSet timeMarkerWords{"am", "pm", "a.m", "p.m", "o'clock"};
  WordSet negationWords{"not", "no", "never", "cannot"};
  WordSet dashJoinWords{"and", "or", "to"};
  WordSet functionWords{"a",     "an",    "the",   "to",    "at",    "in",    "on",     "of",     "for",   "from",
                        "with",  "by",    "about", "as",    "and",   "or",    "but",    "so",     "if",    "then",
                        "that",  "this",  "these", "those", "there", "here",  "i",      "you",    "we",    "they",
                        "he",    "she",   "it",    "me",    "us",    "them",  "him",    "her",    "my",    "your",
                        "our",   "their", "his",   "its",   "is",    "was",   "are",    "were",   "be",    "been",
                        "am",    "do",    "did",   "does",  "have",  "has",   "had",    "will",   "would", "can",
                        "could", "should", "not",  "no",    "just",  "i'm",   "it's",   "that's", "let's", "there's",
                        "we're", "you're", "they're", "i'll", "i've"};
  text::Regex numberLikePattern{R"re(^\d+(?:[.,:]\d+)*(?:st|nd|rd|th|s|k|am|pm|%)?$)re"};
};

const Tables& tables() {
  static const Tables t;
  return t;
}

bool in(const WordSet& set, std::string_view w) { return set.count(w) > 0; }

bool isLetterOrDigitScalar(char32_t c) { return text::isAlphanumericScalar(c); }

Token makeToken(std::string word, std::string separator) {
  Token t;
  t.text = std::move(word);
  t.separator = std::move(separator);
  static constexpr std::string_view kOpen = "\u27E6", kClose = "\u27E7";
  if (t.text.find(kOpen) != std::string::npos || t.text.find(kClose) != std::string::npos) {
    t.isProtected = true;
    return t;
  }
  const std::string normalized = text::unifyingApostrophes(t.text);
  const std::u32string scalars = text::scalars(normalized);
  std::size_t f = scalars.size(), l = 0;
  for (std::size_t k = 0; k < scalars.size(); ++k)
    if (isLetterOrDigitScalar(scalars[k])) {
      if (f == scalars.size()) f = k;
      l = k;
    }
  if (f == scalars.size()) {
    t.trailing = normalized;
    return t;
  }
  std::string core, trailing;
  for (std::size_t k = f; k <= l; ++k) text::appendUtf8(core, scalars[k]);
  for (std::size_t k = l + 1; k < scalars.size(); ++k) text::appendUtf8(trailing, scalars[k]);
  t.core = text::lowercased(core);
  t.trailing = std::move(trailing);
  return t;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::string word, separator;
  for (std::string_view ch : text::graphemes(s)) {
    if (text::isWhiteSpace(ch)) {
      if (!word.empty()) {
        tokens.push_back(makeToken(std::move(word), std::move(separator)));
        word.clear();
        separator.clear();
      }
      separator += ch;
    } else {
      word += ch;
    }
  }
  if (!word.empty()) tokens.push_back(makeToken(std::move(word), std::move(separator)));
  return tokens;
}

// The text before its first letter or number: an opening quote or bracket.
std::string leadOf(std::string_view text) {
  std::string lead;
  for (std::string_view ch : text::graphemes(text)) {
    if (text::isLetterOrNumber(ch)) break;
    lead += ch;
  }
  return lead;
}

std::string capitalizingFirstLetter(std::string_view s) {
  auto chars = text::graphemes(s);
  std::size_t first = chars.size();
  for (std::size_t k = 0; k < chars.size(); ++k)
    if (text::isLetter(chars[k])) {
      first = k;
      break;
    }
  if (first == chars.size()) return std::string(s);
  for (std::size_t k = first + 1; k < chars.size(); ++k)
    if (text::isUppercase(chars[k])) return std::string(s);
  const std::size_t at = static_cast<std::size_t>(chars[first].data() - s.data());
  return std::string(s.substr(0, at)) + text::uppercased(chars[first]) +
         std::string(s.substr(at + chars[first].size()));
}

bool firstLetterIsUppercase(std::string_view s) {
  for (std::string_view ch : text::graphemes(s))
    if (text::isLetter(ch)) return text::isUppercase(ch);
  return false;
}

struct Span {
  std::size_t start, end;
};

class Resolver {
 public:
  explicit Resolver(std::vector<Token> tokens) : t(std::move(tokens)) {}
  std::vector<Token> t;

  std::size_t count() const { return t.size(); }

  bool endsWithMark(std::size_t k, std::string_view marks) const {
    if (t[k].trailing.find_first_of(marks) != std::string::npos) return true;
    return k + 1 < t.size() && t[k + 1].separator.find('\n') != std::string::npos;
  }
  bool endsSentence(std::size_t k) const { return endsWithMark(k, ".?!"); }
  bool endsQuestion(std::size_t k) const { return endsWithMark(k, "?!"); }

  std::size_t sentenceStart(std::size_t p) const {
    for (std::size_t k = p; k > 0; --k)
      if (endsSentence(k - 1)) return k;
    return 0;
  }

  bool containsProtected(Span s) const {
    for (std::size_t k = s.start; k < s.end; ++k)
      if (t[k].isProtected) return true;
    return false;
  }

  static bool isNumberLike(std::string_view core) {
    if (core.empty()) return false;
    bool anyPiece = false, allNumberWords = true;
    std::size_t start = 0;
    while (start <= core.size()) {
      std::size_t end = core.find('-', start);
      if (end == std::string_view::npos) end = core.size();
      std::string_view piece = core.substr(start, end - start);
      if (!piece.empty()) {
        anyPiece = true;
        if (!in(tables().numberWords, piece)) allNumberWords = false;
      }
      start = end + 1;
    }
    if (!anyPiece || allNumberWords) return true;
    return tables().numberLikePattern.find(core);
  }

  Category category(std::size_t k, bool sentenceOpenerMayBeName) const {
    const Token& tok = t[k];
    const Tables& tb = tables();
    if (tok.core.empty() || tok.isProtected) return Category::none;
    if (in(tb.dayWords, tok.core)) return Category::day;
    const bool capitalised = firstLetterIsUppercase(tok.text);
    if (in(tb.monthWords, tok.core)) return Category::month;
    if (!capitalised) return isNumberLike(tok.core) ? Category::number : Category::none;
    if (in(tb.ambiguousMonthWords, tok.core)) return Category::month;
    if (isNumberLike(tok.core)) return Category::number;
    if (tok.core == "i" || tok.core.starts_with("i'")) return Category::none;
    if (!text::isLetterScalar(text::firstScalar(tok.core))) return Category::none;
    if (!sentenceOpenerMayBeName && (k == 0 || endsSentence(k - 1))) return Category::none;
    return Category::name;
  }

  bool isNegatedBefore(std::size_t s) const {
    for (std::size_t k = s; k > 0 && k + 3 > s; --k) {
      const std::size_t j = k - 1;
      if (endsSentence(j)) return false;
      if (in(tables().negationWords, t[j].core) || t[j].core.ends_with("n't")) return true;
    }
    return false;
  }

  bool isQuotedOrReported(std::size_t i) const {
    std::string before;
    for (std::size_t k = 0; k < i; ++k) {
      if (k > 0) before += ' ';
      before += t[k].text;
    }
    before += ' ';
    before += leadOf(t[i].text);
    std::size_t straight = 0, open = 0, close = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
      if (before[k] == '"') ++straight;
      if (before.compare(k, 3, "\xE2\x80\x9C") == 0) ++open;
      if (before.compare(k, 3, "\xE2\x80\x9D") == 0) ++close;
    }
    if (straight % 2 == 1 || open > close) return true;
    std::string sentence;
    for (std::size_t k = sentenceStart(i); k < i; ++k) {
      if (!sentence.empty()) sentence += ' ';
      sentence += t[k].text;
    }
    if (VoiceCommandParser::quotedColonPattern().find(sentence)) return true;
    for (const auto& clause : VoiceCommandParser::sentenceClauses(sentence))
      if (VoiceCommandParser::quotedClausePattern().find(clause)) return true;
    return false;
  }

  std::optional<Span> findDashRestart() const {
    for (std::size_t i = 0; i + 1 < count(); ++i) {
      const std::string& dash = t[i].trailing;
      if (dash != "-" && dash != "\xE2\x80\x94" && dash != "\xE2\x80\x93") continue;
      if (t[i].core.empty() || t[i + 1].core.empty() || in(tables().dashJoinWords, t[i + 1].core)) continue;
      std::optional<Span> span;
      const std::size_t h = sentenceStart(i);
      const std::size_t lowest = std::max(h, i >= 4 ? i - 4 : 0);
      for (std::size_t j = i; j > lowest;) {
        --j;
        if (t[j].core == t[i + 1].core && t[j].trailing.empty()) {
          span = Span{j, i + 1};
          break;
        }
        if (!t[j].trailing.empty()) break;
      }
      if (!span && dash == "-" && t[i + 1].core.starts_with(t[i].core)) span = Span{i, i + 1};
      if (span && !containsProtected(*span)) return span;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> matchRepeatedWord(std::size_t i, std::size_t r) const {
    if (t[r].core.empty()) return std::nullopt;
    const std::size_t lowest = i >= 8 ? i - 8 : 0;
    for (std::size_t k = i; k > lowest;) {
      --k;
      if (endsQuestion(k) || (k + 1 < i && endsSentence(k))) return std::nullopt;
      if (t[k].core == t[r].core) return k;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> matchCategoryRun(std::size_t i, std::size_t a, bool weak, bool bare) const {
    const Tables& tb = tables();
    std::size_t anchor = i - 1;
    std::optional<std::string> tail;
    if (category(i - 1, false) == Category::none && i - 1 > 0 && t[i - 2].trailing.empty() && !t[i - 1].core.empty() &&
        category(i - 2, false) != Category::none) {
      anchor = i - 2;
      tail = t[i - 1].core;
    }
    const Category c = category(anchor, false);
    if (c == Category::none) return std::nullopt;
    if (c == Category::name && (bare || endsSentence(a - 1))) return std::nullopt;
    if (weak && endsSentence(i - 1)) return std::nullopt;
    std::size_t start = anchor;
    while (start > 0) {
      const std::size_t p = start - 1;
      if (!t[p].trailing.empty()) break;
      if (c == Category::number && in(tb.timeMarkerWords, t[p].core)) {
        start = p;
        continue;
      }
      if (category(p, false) != c) {
        if (c == Category::name && in(tb.greetingWords, t[p].core)) return std::nullopt;
        break;
      }
      start = p;
    }
    if (isNegatedBefore(start)) return std::nullopt;
    if (category(a, true) != c) return std::nullopt;
    std::size_t e = a;
    while (e + 1 < count() && t[e].trailing.empty() &&
           ((c == Category::number && in(tb.timeMarkerWords, t[e + 1].core)) || category(e + 1, true) == c))
      ++e;
    if (tail && t[e].core != *tail) {
      if (!t[e].trailing.empty() || e + 1 >= count() || t[e + 1].core != *tail) return std::nullopt;
      ++e;
    }
    const bool last = e + 1 == count();
    if (c != Category::number) {
      if (last) return start;
      if (!t[e].trailing.empty() || in(tb.connectorWords, t[e + 1].core)) return start;
      return std::nullopt;
    }
    if (e == a && t[a].core == "one" && !tail && !last && t[e].trailing.empty()) return std::nullopt;
    return start;
  }

  std::optional<Span> cueSpan(std::size_t i, std::size_t m, CueKind kind) const {
    const std::size_t a = i + m;
    const Token& b = t[i - 1];
    const std::size_t f = b.trailing.size();
    const std::size_t g = t[a - 1].trailing.size();
    const bool next = a < count();
    const Tables& tb = tables();
    switch (kind) {
      case CueKind::retract:
        if (f == 0 && (in(tb.scratchLeadWords, b.core) || b.core.ends_with("'ll") || b.core.ends_with("'d")))
          return std::nullopt;
        if (isQuotedOrReported(i)) return std::nullopt;
        break;
      case CueKind::del:
        if (g == 0 || !next) return std::nullopt;
        if (isQuotedOrReported(i)) return std::nullopt;
        break;
      case CueKind::bare:
        if (f == 0 && g == 0) return std::nullopt;
        break;
      case CueKind::replace:
      case CueKind::restate:
        break;
    }
    if (next && !endsQuestion(i - 1)) {
      const bool repeatable = kind == CueKind::retract || kind == CueKind::del || kind == CueKind::replace;
      if (repeatable && !(f == 0 && in(tb.functionWords, t[a].core)))
        if (auto k = matchRepeatedWord(i, a)) return Span{*k, a};
      const bool weak = kind == CueKind::restate || kind == CueKind::bare;
      if (auto s = matchCategoryRun(i, a, weak, kind == CueKind::bare)) return Span{*s, a};
    }
    if (kind == CueKind::retract) {
      if (!(g > 0 || !next)) return std::nullopt;
      const bool bEndsSentence = endsSentence(i - 1);
      if (f == 0 && !bEndsSentence) return std::nullopt;
      if (bEndsSentence) return Span{sentenceStart(i - 1), a};
      return Span{sentenceStart(i), a};
    }
    return std::nullopt;
  }

  std::optional<Span> findCueCorrection() const {
    for (std::size_t i = 1; i < count(); ++i) {
      const Cue* cue = nullptr;
      for (const Cue& c : tables().cues) {
        if (i + c.words.size() > count()) continue;
        bool equal = true;
        for (std::size_t w = 0; w < c.words.size() && equal; ++w) {
          if (t[i + w].core != c.words[w]) equal = false;
          else if (w + 1 < c.words.size() && endsSentence(i + w)) equal = false;
        }
        if (equal) {
          cue = &c;
          break;
        }
      }
      if (!cue) continue;
      auto span = cueSpan(i, cue->words.size(), cue->kind);
      if (span && !containsProtected(*span) && span->end - span->start < count()) return span;
    }
    return std::nullopt;
  }

  std::optional<Span> findRepetition() const {
    const Tables& tb = tables();
    for (std::size_t i = 0; i + 1 < count(); ++i) {
      const Token& tok = t[i];
      if (!in(tb.stutterWords, tok.core) || tok.core != t[i + 1].core) continue;
      if (!tok.trailing.empty() && tok.trailing != ",") continue;
      auto chars = text::graphemes(tok.text);
      const bool capital = !chars.empty() && text::isUppercase(chars.front());
      if (capital && tok.core != "i" && !tok.core.starts_with("i'") && i > 0 && !endsSentence(i - 1)) continue;
      if (!tok.isProtected) return Span{i, i + 1};
    }
    const std::size_t n = count();
    if (n <= 4) return std::nullopt;
    const std::size_t maxLength = std::min<std::size_t>(4, (n - 5) / 2 + 2);
    for (std::size_t len = 2; len <= maxLength; ++len) {
      if (2 * len + 1 > n) break;
      for (std::size_t k = 0; k + 2 * len + 1 <= n; ++k) {
        bool ok = true;
        for (std::size_t o = 0; o < len && ok; ++o) {
          if (t[k + o].core.empty() || t[k + o].core != t[k + len + o].core) ok = false;
        }
        for (std::size_t o = 0; o < 2 * len && ok; ++o)
          if (!t[k + o].trailing.empty()) ok = false;
        if (!ok) continue;
        if (t[k + 2 * len].core == t[k].core) continue;
        if (k > 0 && t[k - 1].core == t[k + len - 1].core) continue;
        bool allNumbers = true;
        for (std::size_t o = 0; o < len; ++o)
          if (!isNumberLike(t[k + o].core)) allNumbers = false;
        if (allNumbers) continue;
        if (containsProtected(Span{k, k + len})) continue;
        return Span{k, k + len};
      }
    }
    return std::nullopt;
  }

  std::optional<Span> detect() const {
    if (auto s = findDashRestart()) return s;
    if (auto s = findCueCorrection()) return s;
    return findRepetition();
  }

  void removeSpan(Span s) {
    const Token first = t[s.start];
    const std::string lastTrailing = t[s.end - 1].trailing;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(s.start), t.begin() + static_cast<std::ptrdiff_t>(s.end));
    if (s.start < t.size()) {
      Token& follower = t[s.start];
      follower.separator = first.separator;
      if (follower.isProtected) return;
      const std::string lead = leadOf(first.text);
      if (!lead.empty() && !follower.text.starts_with(lead)) follower.text = lead + follower.text;
      static constexpr std::array<std::string_view, 6> kOpeners{"\"", "'", "\xE2\x80\x9C", "\xE2\x80\x98", "(", "["};
      bool leadHasOpener = false;
      for (auto o : kOpeners)
        if (lead.find(o) != std::string::npos) leadHasOpener = true;
      if (s.start > 0 && !endsSentence(s.start - 1) && !leadHasOpener) return;
      if (firstLetterIsUppercase(first.text)) follower.text = capitalizingFirstLetter(follower.text);
      return;
    }
    if (s.start == 0) return;
    Token& last = t[s.start - 1];
    while (!last.text.empty() && (last.text.back() == ',' || last.text.back() == ';' || last.text.back() == ':'))
      last.text.pop_back();
    if (!endsSentence(s.start - 1)) {
      const std::size_t mark = lastTrailing.find_last_of(".?!");
      if (mark != std::string::npos) last.text += lastTrailing[mark];
    }
  }

  std::string join() const {
    std::string out;
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (k > 0) out += t[k].separator.empty() ? std::string(" ") : t[k].separator;
      out += t[k].text;
    }
    return std::string(text::trimWhiteSpace(out));
  }
};

}  // namespace

std::string SelfCorrectionResolver::resolve(std::string_view input) {
  if (input.empty()) return std::string(input);
  Resolver r(tokenize(input));
  const std::size_t n = r.count();
  if (n < 2) return std::string(input);
  auto span = r.detect();
  if (!span) return std::string(input);
  std::size_t removals = 0;
  while (span) {
    r.removeSpan(*span);
    if (++removals >= n || r.count() < 2) break;
    span = r.detect();
  }
  return r.join();
}

}  // namespace zorel
