// Freezes the tokens of protected terms that contain number words ("Twenty
// One Pilots"), together with number words right beside them that would form
// one number with the term's first or last word.
#include <algorithm>
#include <unordered_map>

#include "processing/internal/NumberWords.h"
#include "text/Unicode.h"

namespace zorel::numberwords {
namespace {

struct ProtectedPattern {
  std::vector<Token> tokens;
  bool isCaseSensitive = false;
};

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::vector<std::string> lowerWords(std::string_view term) {
  std::vector<std::string> words;
  if (isAscii(term)) {
    std::string current;
    for (char c : term) {
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (alnum) {
        current += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      } else if (!current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
  }
  std::string current;
  const std::string lower = text::lowercased(term);
  for (std::string_view ch : text::graphemes(lower)) {
    if (text::isLetterOrNumber(ch)) {
      current += ch;
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// For an ASCII term, whether it can protect anything (at most 8 words, one of
// them a number or digit word other than "and"), without building its words.
std::optional<bool> asciiTermQualifies(std::string_view term) {
  if (!isAscii(term)) return std::nullopt;
  char word[16];
  std::size_t length = 0, words = 0;
  bool longWord = false, holds = false;
  auto finish = [&] {
    if (length == 0 && !longWord) return;
    ++words;
    const std::string_view w(word, length);
    if (!longWord && w != "and" && isNumberOrDigitWord(w)) holds = true;
    length = 0;
    longWord = false;
  };
  for (char c : term) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      finish();
      continue;
    }
    if (length == sizeof word) longWord = true;  // longer than any number word
    if (!longWord) word[length++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  finish();
  return words <= 8 && holds;
}

bool holdsNumberWord(const std::vector<std::string>& words) {
  for (const auto& w : words) {
    if (w == "and") continue;
    if (isNumberOrDigitWord(w)) return true;
  }
  return false;
}

bool hasUppercase(std::string_view term) {
  for (std::string_view ch : text::graphemes(term))
    if (text::isUppercase(ch)) return true;
  return false;
}

bool separatorsMatch(const Tokens& t, const Token& pattern, std::size_t k) {
  bool allWhite = true;
  for (char32_t c : text::scalarsOf(pattern.text))
    if (!text::isWhiteSpace(c)) allWhite = false;
  if (!allWhite) return pattern.text == t.t[k].text;
  return t.isWhitespaceOnly(k, false);
}

bool matchesAt(const Tokens& t, const ProtectedPattern& p, std::size_t q) {
  if (q + p.tokens.size() > t.size()) return false;
  for (std::size_t o = 0; o < p.tokens.size(); ++o) {
    const Token& pt = p.tokens[o];
    const Token& tt = t.t[q + o];
    if (pt.isWord != tt.isWord) return false;
    if (pt.isWord) {
      if (p.isCaseSensitive ? pt.text != tt.text : pt.norm != tt.norm) return false;
    } else if (!separatorsMatch(t, pt, q + o)) {
      return false;
    }
  }
  return true;
}

bool numberOrDigit(std::string_view w) { return isNumberOrDigitWord(w); }

}  // namespace

void freezeProtectedTerms(std::vector<Token>& tokens, const std::vector<std::string>& terms) {
  std::vector<ProtectedPattern> patterns;
  for (const std::string& term : terms) {
    if (auto qualifies = asciiTermQualifies(term)) {
      if (!*qualifies) continue;
    } else {
      auto words = lowerWords(term);
      if (words.size() > 8 || !holdsNumberWord(words)) continue;
    }
    std::vector<Token> tt = tokenize(term);
    while (!tt.empty() && !tt.front().isWord) tt.erase(tt.begin());
    while (!tt.empty() && !tt.back().isWord) tt.pop_back();
    if (tt.empty()) continue;
    patterns.push_back(ProtectedPattern{std::move(tt), hasUppercase(term)});
  }
  if (patterns.empty()) return;
  std::stable_sort(patterns.begin(), patterns.end(), [](const ProtectedPattern& a, const ProtectedPattern& b) {
    return a.tokens.size() > b.tokens.size();
  });
  std::unordered_map<std::string, std::vector<const ProtectedPattern*>> groups;
  for (const auto& p : patterns) groups[p.tokens.front().norm].push_back(&p);

  Tokens t(tokens);
  std::size_t q = 0;
  while (q < tokens.size()) {
    if (!tokens[q].isWord) {
      ++q;
      continue;
    }
    auto g = groups.find(tokens[q].norm);
    const ProtectedPattern* match = nullptr;
    if (g != groups.end())
      for (const ProtectedPattern* p : g->second)
        if (matchesAt(t, *p, q)) {
          match = p;
          break;
        }
    if (!match) {
      ++q;
      continue;
    }
    std::size_t start = q, end = q + match->tokens.size();
    const std::string first = tokens[q].norm;
    const std::string last = tokens[end - 1].norm;
    // Earlier number words that read as one number with the first word.
    {
      std::size_t y = start;
      std::vector<std::string> earlier;
      while (y >= 2 && earlier.size() <= 7) {
        if (!t.isSoftSeparator(y - 1) || !tokens[y - 2].isWord || !numberOrDigit(tokens[y - 2].norm)) break;
        earlier.insert(earlier.begin(), tokens[y - 2].norm);
        std::vector<std::string> candidate = earlier;
        candidate.push_back(first);
        if (strictCardinalValue(candidate)) start = y - 2;
        y -= 2;
      }
    }
    // Later number words that read as one number with the last word.
    {
      std::size_t k = end - 1;
      std::vector<std::string> later;
      while (true) {
        auto next = t.nextWordIndex(k);
        if (!next || !numberOrDigit(tokens[*next].norm)) break;
        later.push_back(tokens[*next].norm);
        std::vector<std::string> candidate{last};
        candidate.insert(candidate.end(), later.begin(), later.end());
        if (strictCardinalValue(candidate)) end = *next + 1;
        k = *next;
        if (later.size() == 8) break;
      }
    }
    for (std::size_t k = start; k < end; ++k) {
      tokens[k].isFrozen = true;
      tokens[k].isWord = false;
    }
    q = end;
  }
}

}  // namespace zorel::numberwords
