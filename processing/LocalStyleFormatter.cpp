#include "processing/LocalStyleFormatter.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/spellcheck/HunspellSpellChecker.h"
#include "runtime/Runtime.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

struct Chunk {
  std::string leading, core, trailing;
  bool isSpace = false;
  bool isLiteral = false;
};

const std::unordered_set<std::string_view>& abbreviations() {
  static const std::unordered_set<std::string_view> s{"mr",  "mrs", "ms",  "dr",  "jr",     "sr",  "st",
                                                       "vs",  "etc", "inc", "ltd", "approx", "dept"};
  return s;
}
const std::unordered_set<std::string_view>& firstPersonForms() {
  static const std::unordered_set<std::string_view> s{"I", "I'm", "I'll", "I've", "I'd"};
  return s;
}
const std::unordered_set<std::string_view>& openingWords() {
  static const std::unordered_set<std::string_view> s{"hey", "hi", "hello", "yo", "yeah", "yep",
                                                       "yup", "ok", "okay",  "oh", "so",   "well"};
  return s;
}
const std::unordered_map<std::string_view, std::string_view>& contractions() {
  static const std::unordered_map<std::string_view, std::string_view> m{
      {"don't", "do not"},     {"doesn't", "does not"},   {"didn't", "did not"},   {"can't", "cannot"},
      {"couldn't", "could not"}, {"won't", "will not"},   {"wouldn't", "would not"}, {"shouldn't", "should not"},
      {"mustn't", "must not"}, {"isn't", "is not"},       {"aren't", "are not"},   {"wasn't", "was not"},
      {"weren't", "were not"}, {"haven't", "have not"},   {"hasn't", "has not"},   {"hadn't", "had not"},
      {"i'm", "I am"},         {"i've", "I have"},        {"i'll", "I will"},      {"you're", "you are"},
      {"you've", "you have"},  {"you'll", "you will"},    {"we're", "we are"},     {"we've", "we have"},
      {"we'll", "we will"},    {"they're", "they are"},   {"they've", "they have"}, {"they'll", "they will"}};
  return m;
}

bool isTerminator(std::string_view ch) { return ch == "." || ch == "!" || ch == "?" || ch == "\u2026"; }

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool containsTerminator(std::string_view s) {
  if (isAscii(s)) return s.find_first_of(".!?") != std::string_view::npos;
  for (std::string_view ch : text::graphemes(s))
    if (isTerminator(ch)) return true;
  return false;
}

bool isAbbreviation(std::string_view core) { return abbreviations().count(text::lowercased(core)) > 0; }

Chunk makeChunk(std::string_view run) {
  Chunk c;
  const auto chars = text::graphemes(run);
  std::size_t first = chars.size(), last = 0;
  for (std::size_t k = 0; k < chars.size(); ++k)
    if (text::isLetterOrNumber(chars[k])) {
      if (first == chars.size()) first = k;
      last = k;
    }
  if (first == chars.size()) {
    c.trailing = std::string(run);
    return c;
  }
  const std::size_t coreStart = static_cast<std::size_t>(chars[first].data() - run.data());
  const std::size_t coreEnd = static_cast<std::size_t>(chars[last].data() - run.data()) + chars[last].size();
  c.leading = std::string(run.substr(0, coreStart));
  c.core = std::string(run.substr(coreStart, coreEnd - coreStart));
  c.trailing = std::string(run.substr(coreEnd));
  const bool leadingMark = c.leading.find_first_of("#@/\\") != std::string::npos;
  const bool anywhere = run.find_first_of("@/\\") != std::string_view::npos;
  const bool coreMark = c.core.find_first_of(".:") != std::string::npos;
  c.isLiteral = leadingMark || anywhere || coreMark;
  return c;
}

std::vector<Chunk> tokenize(std::string_view s) {
  std::vector<Chunk> chunks;
  const auto chars = text::graphemes(s);
  std::size_t k = 0;
  while (k < chars.size()) {
    const bool space = text::isWhiteSpace(chars[k]);
    std::size_t end = k;
    while (end < chars.size() && text::isWhiteSpace(chars[end]) == space) ++end;
    const std::size_t from = static_cast<std::size_t>(chars[k].data() - s.data());
    const std::size_t to = static_cast<std::size_t>(chars[end - 1].data() - s.data()) + chars[end - 1].size();
    const std::string_view run = s.substr(from, to - from);
    if (space) {
      Chunk c;
      c.core = std::string(run);
      c.isSpace = true;
      chunks.push_back(std::move(c));
    } else {
      chunks.push_back(makeChunk(run));
    }
    k = end;
  }
  return chunks;
}

std::string join(const std::vector<Chunk>& chunks) {
  std::string out;
  for (const auto& c : chunks) out += c.leading + c.core + c.trailing;
  return out;
}

bool endsSentence(const Chunk& c) {
  return !c.isLiteral && !isAbbreviation(c.core) && containsTerminator(c.trailing);
}

bool isCapitalizedWord(std::string_view word) {
  if (isAscii(word)) {
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'Z') return false;
    for (std::size_t k = 1; k < word.size(); ++k)
      if (word[k] >= 'A' && word[k] <= 'Z') return false;
    return true;
  }
  const auto chars = text::graphemes(word);
  if (chars.size() < 2 || !text::isLetter(chars.front()) || !text::isUppercase(chars.front())) return false;
  for (std::size_t k = 1; k < chars.size(); ++k)
    if (text::isUppercase(chars[k])) return false;
  return true;
}

bool isAlphanumeric(std::string_view ch) {
  for (char32_t c : text::scalarsOf(ch))
    if (!text::isAlphanumericScalar(c)) return false;
  return !ch.empty();
}

std::string normalizeTermPiece(std::string_view piece) {
  auto chars = text::graphemes(piece);
  std::size_t b = 0, e = chars.size();
  while (b < e && !isAlphanumeric(chars[b])) ++b;
  while (e > b && !isAlphanumeric(chars[e - 1])) --e;
  std::string trimmed;
  for (std::size_t k = b; k < e; ++k) trimmed += chars[k];
  return text::unifyingApostrophes(text::lowercased(trimmed));
}

// Word positions covered by an occurrence of one of the terms.
std::set<std::size_t> protectedWordPositions(const std::vector<const Chunk*>& words,
                                             const std::vector<std::string>& terms) {
  std::set<std::size_t> result;
  if (terms.empty()) return result;
  std::vector<std::string> normalized;
  normalized.reserve(words.size());
  for (const Chunk* w : words) normalized.push_back(text::unifyingApostrophes(text::lowercased(w->core)));
  const std::unordered_set<std::string> present(normalized.begin(), normalized.end());
  std::unordered_map<std::string, std::vector<std::vector<std::string>>> filed;
  for (const std::string& term : terms) {
    const auto pieces = text::splitAtWhiteSpace(term);
    if (pieces.empty()) continue;
    const std::string head = normalizeTermPiece(pieces.front());
    if (!present.count(head)) continue;
    std::vector<std::string> sequence;
    for (const auto& p : pieces)
      if (std::string n = normalizeTermPiece(p); !n.empty()) sequence.push_back(std::move(n));
    if (!sequence.empty()) filed[head].push_back(std::move(sequence));
  }
  for (std::size_t i = 0; i < normalized.size(); ++i) {
    auto it = filed.find(normalized[i]);
    if (it == filed.end()) continue;
    for (const auto& seq : it->second) {
      if (i + seq.size() > normalized.size()) continue;
      bool equal = true;
      for (std::size_t o = 0; o < seq.size() && equal; ++o) equal = normalized[i + o] == seq[o];
      if (equal)
        for (std::size_t o = 0; o < seq.size(); ++o) result.insert(i + o);
    }
  }
  return result;
}

std::vector<std::string> termsWhere(const std::vector<std::string>& terms, bool (*keep)(std::string_view)) {
  std::vector<std::string> out;
  for (const auto& t : terms)
    if (keep(t)) out.push_back(t);
  return out;
}

bool hasUppercase(std::string_view s) {
  for (std::string_view ch : text::graphemes(s))
    if (text::isUppercase(ch)) return true;
  return false;
}

bool hasApostrophe(std::string_view s) {
  return s.find('\'') != std::string_view::npos || s.find("\xE2\x80\x99") != std::string_view::npos;
}

// ---- Spell checking, main thread only ----

struct SpellCheckState {
  std::mutex mutex;  // guards every field
  std::shared_ptr<platform::SpellChecker> checker;
  bool checkerChosen = false;  // false: open the system checker on first use
  std::function<bool()> isMainThread = [] { return runtime::isOnMainActor(); };
  std::unordered_map<std::string, bool> cache;
};

SpellCheckState& spellState() {
  static SpellCheckState* state = new SpellCheckState;  // lives for the process
  return *state;
}

bool onMainThread() {
  std::function<bool()> check;
  {
    std::lock_guard lock(spellState().mutex);
    check = spellState().isMainThread;
  }
  return check && check();
}

bool isKnownWord(std::string_view word) {
  SpellCheckState& st = spellState();
  const std::string lower = text::lowercased(word);
  std::lock_guard lock(st.mutex);
  if (auto it = st.cache.find(lower); it != st.cache.end()) return it->second;
  if (!st.checkerChosen) {
    st.checkerChosen = true;
    st.checker = std::make_shared<platform::HunspellSpellChecker>();
  }
  if (!st.checker) return true;
  bool known;
  try {
    known = !st.checker->checkSpelling(lower, 0, "en");
  } catch (const platform::SpellCheckerError&) {
    // No dictionary: the word cannot be shown to be a name.
    return true;
  }
  if (st.cache.size() >= LocalStyleFormatter::kSpellCheckCacheLimit) st.cache.clear();
  st.cache.emplace(lower, known);
  return known;
}

std::vector<Chunk*> wordChunks(std::vector<Chunk>& chunks) {
  std::vector<Chunk*> words;
  for (auto& c : chunks)
    if (!c.isSpace) words.push_back(&c);
  return words;
}

std::string casual(std::string_view s, const std::vector<std::string>& protectedTerms) {
  auto chunks = tokenize(s);
  auto words = wordChunks(chunks);
  if (words.empty()) return std::string(s);
  const std::vector<const Chunk*> constWords(words.begin(), words.end());
  const auto protectedPositions = protectedWordPositions(constWords, termsWhere(protectedTerms, hasUppercase));
  std::set<std::string> midSentenceCapitals;
  bool midSentence = false;
  for (const Chunk* w : words) {
    if (midSentence && isCapitalizedWord(w->core)) midSentenceCapitals.insert(w->core);
    if (w->isLiteral || isAbbreviation(w->core)) midSentence = true;
    else midSentence = !containsTerminator(w->trailing);
  }
  const bool mainThread = onMainThread();
  bool sentenceStart = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Chunk& w = *words[i];
    const bool nextSentenceStart = endsSentence(w);
    if (w.isLiteral || protectedPositions.count(i)) {
      sentenceStart = nextSentenceStart;
      continue;
    }
    if (firstPersonForms().count(text::unifyingApostrophes(w.core))) {
      w.core = text::lowercased(w.core);
    } else if (sentenceStart) {
      if (w.core == "A") {
        w.core = "a";
      } else if (isCapitalizedWord(w.core) && !midSentenceCapitals.count(w.core)) {
        const bool keep = mainThread && !isKnownWord(w.core);
        if (!keep) w.core = text::lowercased(w.core);
      }
    }
    if (sentenceStart && w.trailing == "," && i + 1 < words.size() &&
        openingWords().count(text::unifyingApostrophes(text::lowercased(w.core))))
      w.trailing.clear();
    sentenceStart = nextSentenceStart;
  }
  Chunk& last = *words.back();
  if (last.trailing == "." && !last.isLiteral && !isAbbreviation(last.core)) last.trailing.clear();
  return join(chunks);
}

std::string excited(std::string_view s) {
  auto chunks = tokenize(s);
  auto words = wordChunks(chunks);
  for (std::size_t i = 0; i < words.size(); ++i) {
    Chunk& w = *words[i];
    if (w.trailing != "." || w.isLiteral || w.core.empty() || isAbbreviation(w.core)) continue;
    bool exclaim = i + 1 == words.size();
    if (!exclaim) {
      const Chunk& next = *words[i + 1];
      const auto first = text::graphemes(next.core);
      exclaim = !first.empty() && text::isUppercase(first.front());
    }
    if (exclaim) w.trailing = "!";
  }
  return join(chunks);
}

std::string formal(std::string_view s, const std::vector<std::string>& protectedTerms) {
  if (!hasApostrophe(s)) return std::string(s);
  auto chunks = tokenize(s);
  auto words = wordChunks(chunks);
  const std::vector<const Chunk*> constWords(words.begin(), words.end());
  const auto protectedPositions = protectedWordPositions(constWords, termsWhere(protectedTerms, hasApostrophe));
  for (std::size_t i = 0; i < words.size(); ++i) {
    Chunk& w = *words[i];
    if (w.isLiteral || protectedPositions.count(i)) continue;
    const std::string key = text::unifyingApostrophes(text::lowercased(w.core));
    auto it = contractions().find(key);
    if (it == contractions().end()) continue;
    const auto chars = text::graphemes(w.core);
    if (chars.size() > 1 && text::uppercased(w.core) == w.core) continue;
    std::string expansion(it->second);
    if (!chars.empty() && text::isUppercase(chars.front())) {
      const auto ec = text::graphemes(expansion);
      expansion = text::uppercased(ec.front()) + expansion.substr(ec.front().size());
    }
    w.core = std::move(expansion);
  }
  return join(chunks);
}

}  // namespace

std::string LocalStyleFormatter::format(std::string_view text, WritingStyle style,
                                        const std::vector<std::string>& protectedTerms) {
  if (text.empty()) return std::string(text);
  switch (style) {
    case WritingStyle::standard: return std::string(text);
    case WritingStyle::casual: return casual(text, protectedTerms);
    case WritingStyle::excited: return excited(text);
    case WritingStyle::formal: return formal(text, protectedTerms);
  }
  return std::string(text);
}

void LocalStyleFormatter::setSpellChecker(std::shared_ptr<platform::SpellChecker> checker) {
  SpellCheckState& st = spellState();
  std::lock_guard lock(st.mutex);
  st.checker = std::move(checker);
  st.checkerChosen = true;
  st.cache.clear();
}

void LocalStyleFormatter::setMainThreadCheck(std::function<bool()> isMainThread) {
  std::lock_guard lock(spellState().mutex);
  spellState().isMainThread = std::move(isMainThread);
}

}  // namespace zorel
