#include "processing/ContinuousDictationBoundaryFormatter.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "text/Unicode.h"

namespace zorel {
namespace {

using Chars = std::vector<std::string_view>;

struct Tables {
  std::unordered_set<std::string_view> sentenceTerminators{".", "!", "?", "\u2026", "\u3002", "\uFF01", "\uFF1F", "\u061F"};
  std::unordered_set<std::string_view> attachingPunctuation{".", ",", "!",      "?",      ":",      ";",      "%",
                                                            "\u2026", "\u3002", "\u3001", "\uFF01", "\uFF1F", "\u061B", "\u061F"};
  std::unordered_set<std::string_view> openingBrackets{"(",      "[",      "{",      "<",      "\u00AB", "\u2039", "\u201C",
                                                       "\u2018", "\u300C", "\u300E", "\u3010", "\u300A", "\u3008"};
  std::unordered_set<std::string_view> closingBrackets{")",      "]",      "}",      ">",      "\u00BB", "\u203A", "\u201D",
                                                       "\u2019", "\u300D", "\u300F", "\u3011", "\u300B", "\u3009"};
  std::unordered_set<std::string_view> joinerCharacters{"/", "\\", "_", "-"};
  std::unordered_set<std::string_view> continuationWords{
      "a",    "an",   "and",   "as",   "at",    "because", "but",  "by",   "for",   "from", "however",
      "if",   "in",   "it",    "its",  "nor",   "of",      "on",   "or",   "our",   "so",   "that",
      "the",  "their", "them", "then", "there", "these",   "they", "this", "those", "to",   "we",
      "what", "when", "where", "which", "who",  "why",     "with", "you",  "your"};
};

const Tables& tables() {
  static const Tables t;
  return t;
}

constexpr std::array<std::string_view, 6> kTechnicalSymbols{"/", "\\", "-", "_", "@", "#"};
constexpr std::array<std::string_view, 7> kContractionSuffixes{"'s", "'re", "'ve", "'ll", "'d", "'m", "'t"};
constexpr std::array<std::string_view, 3> kCJKEnders{"\u3002", "\uFF01", "\uFF1F"};

bool in(const std::unordered_set<std::string_view>& set, std::string_view ch) { return set.count(ch) > 0; }

bool isBlank(std::string_view ch) {
  if (ch.empty()) return false;
  for (char32_t c : text::scalarsOf(ch))
    if (!text::isHorizontalSpace(c)) return false;
  return true;
}

bool isCJKOnly(std::string_view ch) {
  if (ch.empty()) return false;
  for (char32_t c : text::scalarsOf(ch)) {
    const bool cjk = (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
                     (c >= 0xF900 && c <= 0xFAFF);
    if (!cjk) return false;
  }
  return true;
}

bool isLetterOrDigit(std::string_view ch) { return text::isLetterOrNumber(ch); }

bool anyLetterOrDigit(const Chars& chars, std::size_t from) {
  for (std::size_t k = from; k < chars.size(); ++k)
    if (isLetterOrDigit(chars[k])) return true;
  return false;
}

bool endsWithBlankLine(std::string_view before) {
  std::string s(before);
  for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, "\n");
  Chars chars = text::graphemes(s);
  int breaks = 0;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (isBlank(*it)) continue;
    if (*it == "\n" || *it == "\r") {
      if (++breaks == 2) return true;
      continue;
    }
    return false;
  }
  return false;
}

bool startsWithAttachingMark(std::string_view s) {
  Chars chars = text::graphemes(s);
  if (chars.empty()) return false;
  const std::string_view first = chars.front();
  if (in(tables().attachingPunctuation, first) || in(tables().closingBrackets, first)) return true;
  if (first == "'") {
    std::string word;
    for (std::string_view ch : chars) {
      if (text::isWhiteSpace(ch)) break;
      word += ch;
    }
    const std::string lower = text::lowercased(word);
    for (std::string_view suffix : kContractionSuffixes)
      if (lower.starts_with(suffix)) return true;
    return !anyLetterOrDigit(chars, 1);
  }
  if (first == "\"") return !anyLetterOrDigit(chars, 1);
  return false;
}

std::size_t countOf(const Chars& chars, std::string_view ch) {
  std::size_t n = 0;
  for (std::string_view c : chars)
    if (c == ch) ++n;
  return n;
}

bool endsWithOpeningQuote(std::string_view s) {
  Chars chars = text::graphemes(s);
  if (chars.empty()) return false;
  const std::string_view last = chars.back();
  if (last == "\"") return countOf(chars, "\"") % 2 == 1;
  if (last == "'") return chars.size() == 1 || !isLetterOrDigit(chars[chars.size() - 2]);
  return false;
}

bool endsWithOpener(std::string_view s) {
  Chars chars = text::graphemes(s);
  if (chars.empty()) return false;
  const std::string_view last = chars.back();
  if (in(tables().openingBrackets, last)) return true;
  if (last == "\"" || last == "'") return countOf(chars, last) % 2 == 1;
  return false;
}

// The last (or first) white-space-separated word; the whole text when none.
std::string_view lastWord(std::string_view s) {
  Chars chars = text::graphemes(s);
  for (std::size_t k = chars.size(); k > 0; --k)
    if (text::isWhiteSpace(chars[k - 1])) {
      const std::size_t at = static_cast<std::size_t>(chars[k - 1].data() - s.data()) + chars[k - 1].size();
      return s.substr(at);
    }
  return s;
}

std::string_view firstWord(std::string_view s) {
  for (std::string_view ch : text::graphemes(s))
    if (text::isWhiteSpace(ch)) return s.substr(0, static_cast<std::size_t>(ch.data() - s.data()));
  return s;
}

bool containsAny(std::string_view s, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (s.find(n) != std::string_view::npos) return true;
  return false;
}

bool lastWordLooksLikeAddress(std::string_view prev) {
  std::string_view word = lastWord(prev);
  return containsAny(word, {"@", "/", "\\"}) || word.starts_with("http") || word.starts_with("www");
}

bool firstWordHasAlphanumericTail(std::string_view next) {
  Chars chars = text::graphemes(firstWord(next));
  return anyLetterOrDigit(chars, 1);
}

bool isTechnicalJoin(std::string_view prev, std::string_view next) {
  if (prev.empty() || next.empty()) return false;
  Chars p = text::graphemes(prev), n = text::graphemes(next);
  const std::string_view last = p.back(), first = n.front();
  if (in(tables().joinerCharacters, last)) return true;
  for (std::string_view symbol : kTechnicalSymbols)
    if (next == symbol) return true;
  if (first == "/" || first == "\\") {
    std::string_view word = lastWord(prev);
    return last == ":" || containsAny(word, {"/", "\\"});
  }
  if (first == "_") return isLetterOrDigit(last);
  if (last == "@" || last == "#") return true;
  if (last == "." && isLetterOrDigit(first)) return lastWordLooksLikeAddress(prev);
  if (first == ".") return isLetterOrDigit(last) && firstWordHasAlphanumericTail(next);
  return false;
}

struct TokenRange {
  std::size_t first, last;  // character indices, inclusive start, exclusive end
};

std::optional<TokenRange> leadingTokenRange(const Chars& chars) {
  std::size_t start = chars.size();
  for (std::size_t k = 0; k < chars.size(); ++k) {
    if (isLetterOrDigit(chars[k])) {
      start = k;
      break;
    }
    if ((chars[k] == "@" || chars[k] == "#" || chars[k] == "/") && k + 1 < chars.size() && isLetterOrDigit(chars[k + 1])) {
      start = k;
      break;
    }
  }
  if (start == chars.size()) return std::nullopt;
  std::size_t end = start;
  while (end < chars.size()) {
    std::string_view ch = chars[end];
    const bool nextIsAlnum = end + 1 < chars.size() && isLetterOrDigit(chars[end + 1]);
    if (isLetterOrDigit(ch) || ch == "@" || ch == "#" || ch == "/" || ch == "_" || ch == "-" || ch == "'") {
      ++end;
    } else if (ch == "." && nextIsAlnum) {
      ++end;
    } else if (ch == ":" && end + 1 < chars.size() && (chars[end + 1] == "/" || chars[end + 1] == "\\")) {
      ++end;
    } else {
      break;
    }
  }
  return TokenRange{start, end};
}

std::string join(const Chars& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t k = from; k < to; ++k) out += chars[k];
  return out;
}

bool isTechnicalToken(const Chars& chars, const TokenRange& r) {
  const std::string word = join(chars, r.first, r.last);
  if (word.starts_with("@") || word.starts_with("#") || word.starts_with("/")) return true;
  if (containsAny(word, {"@", "/", "\\"})) return true;
  const std::string lower = text::lowercased(word);
  if (lower.starts_with("http:") || lower.starts_with("https:") || lower.starts_with("www.")) return true;
  if (word.find('.') != std::string::npos) {
    for (std::size_t k = r.first; k < r.last; ++k)
      if (text::isLetter(chars[k])) return true;
  }
  std::string run;
  for (std::size_t k = r.first; k < chars.size() && !text::isWhiteSpace(chars[k]); ++k) run += chars[k];
  return run.find("://") != std::string::npos;
}

bool isProtectedWord(const Chars& chars, const TokenRange& r, const std::set<std::string>& protectedWords) {
  if (protectedWords.empty()) return false;
  const std::string lower = text::lowercased(join(chars, r.first, chars.size()));
  for (const std::string& word : protectedWords) {
    const std::string w = text::lowercased(text::trimWhiteSpace(word));
    if (w.empty() || !lower.starts_with(w)) continue;
    if (lower.size() == w.size()) return true;
    Chars rest = text::graphemes(std::string_view(lower).substr(w.size()));
    if (!rest.empty() && !isLetterOrDigit(rest.front())) return true;
  }
  return false;
}

}  // namespace

std::string ContinuousDictationBoundaryFormatter::coreText(std::string_view s, bool keepLeadingWhitespace) {
  Chars chars = text::graphemes(s);
  std::size_t first = chars.size(), last = 0;
  for (std::size_t k = 0; k < chars.size(); ++k)
    if (!isBlank(chars[k])) {
      if (first == chars.size()) first = k;
      last = k;
    }
  if (first == chars.size()) return {};
  const std::size_t start = keepLeadingWhitespace ? 0 : static_cast<std::size_t>(chars[first].data() - s.data());
  const std::size_t end = static_cast<std::size_t>(chars[last].data() - s.data()) + chars[last].size();
  return std::string(s.substr(start, end - start));
}

bool ContinuousDictationBoundaryFormatter::isSentenceStart(const std::optional<std::string>& before,
                                                           std::optional<long long> caretLocation) {
  if (!before) return false;
  if (before->empty()) return caretLocation && *caretLocation == 0;
  if (endsWithBlankLine(*before)) return true;
  Chars chars = text::graphemes(*before);
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (text::isWhiteSpace(*it) || in(tables().closingBrackets, *it) || *it == "\"" || *it == "'") continue;
    return in(tables().sentenceTerminators, *it);
  }
  return false;
}

bool ContinuousDictationBoundaryFormatter::endsWithLineBreak(const std::optional<std::string>& s) {
  if (!s) return false;
  Chars chars = text::graphemes(*s);
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (isBlank(*it)) continue;
    return text::isLineBreak(text::firstScalar(*it));
  }
  return false;
}

bool ContinuousDictationBoundaryFormatter::needsLeadingSpace(std::string_view before, std::string_view s) {
  if (before.empty() || s.empty()) return false;
  Chars b = text::graphemes(before), t = text::graphemes(s);
  const std::string_view last = b.back(), first = t.front();
  if (text::isWhiteSpace(last) || text::isWhiteSpace(first)) return false;
  if (isCJKOnly(last) && isCJKOnly(first)) return false;
  for (std::string_view ender : kCJKEnders)
    if (last == ender && isCJKOnly(first)) return false;
  if (startsWithAttachingMark(s)) return false;
  if (in(tables().openingBrackets, last)) return false;
  if (endsWithOpeningQuote(before)) return false;
  if (isTechnicalJoin(before, s)) return false;
  return true;
}

bool ContinuousDictationBoundaryFormatter::needsTrailingSpace(std::string_view s, std::string_view after) {
  if (s.empty() || after.empty()) return false;
  Chars t = text::graphemes(s), a = text::graphemes(after);
  const std::string_view last = t.back(), first = a.front();
  if (text::isWhiteSpace(last) || text::isWhiteSpace(first)) return false;
  if (isCJKOnly(last) && isCJKOnly(first)) return false;
  if (startsWithAttachingMark(after)) return false;
  if (endsWithOpener(s)) return false;
  if (isTechnicalJoin(s, after)) return false;
  return true;
}

std::string ContinuousDictationBoundaryFormatter::adjustLeadingCase(std::string_view s, bool lowercase,
                                                                    const std::set<std::string>& protectedWords,
                                                                    const std::optional<std::string>& placeholderToken) {
  Chars chars = text::graphemes(s);
  auto range = leadingTokenRange(chars);
  if (!range) return std::string(s);
  const std::size_t tokenStart = static_cast<std::size_t>(chars[range->first].data() - s.data());
  if (placeholderToken && !placeholderToken->empty()) {
    for (std::size_t at = s.find(*placeholderToken); at != std::string_view::npos;
         at = s.find(*placeholderToken, at + 1))
      if (tokenStart >= at && tokenStart < at + placeholderToken->size()) return std::string(s);
  }
  if (isTechnicalToken(chars, *range) || isProtectedWord(chars, *range, protectedWords)) return std::string(s);
  const std::string_view first = chars[range->first];
  std::string replacement;
  if (lowercase) {
    const std::string word = join(chars, range->first, range->last);
    if (!in(tables().continuationWords, text::lowercased(word)) || !text::isUppercase(first)) return std::string(s);
    for (std::size_t k = range->first + 1; k < range->last; ++k)
      if (text::isLetter(chars[k]) && !text::isLowercase(chars[k])) return std::string(s);
    replacement = text::lowercased(first);
  } else {
    if (!text::isLetter(first) || !text::isLowercase(first)) return std::string(s);
    for (std::size_t k = range->first + 1; k < range->last; ++k)
      if (text::isUppercase(chars[k])) return std::string(s);
    replacement = text::uppercased(first);
  }
  return std::string(s.substr(0, tokenStart)) + replacement + std::string(s.substr(tokenStart + first.size()));
}

}  // namespace zorel
