#include "processing/PhoneticMatcher.h"

#include <algorithm>
#include <vector>

#include "dictionary/TokenHeuristics.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

// Characters in NFC, so that canonically equivalent characters compare equal.
std::vector<std::string> characters(std::string_view s) {
  const std::string composed = text::nfc(s);
  std::vector<std::string> out;
  for (std::string_view ch : text::graphemes(composed)) out.emplace_back(ch);
  return out;
}

bool isVowel(const std::string& c) { return c == "A" || c == "E" || c == "I" || c == "O" || c == "U"; }

std::string removeSpaces(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::vector<std::string> splitAtSpaces(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(' ', start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

PhoneticMatcher::Keys PhoneticMatcher::doubleMetaphone(std::string_view word) {
  if (word.empty()) return {};
  const std::vector<std::string> c = characters(text::uppercased(word));
  const std::size_t n = c.size();
  std::string primary, alternate;
  auto at = [&](std::size_t k) -> const std::string& {
    static const std::string none;
    return k < n ? c[k] : none;
  };
  auto isOneOf = [](const std::string& ch, std::initializer_list<const char*> set) {
    for (const char* s : set)
      if (ch == s) return true;
    return false;
  };
  std::size_t i = 0;
  if (n >= 2) {
    const std::string firstTwo = c[0] + c[1];
    if (firstTwo == "GN" || firstTwo == "KN" || firstTwo == "PN" || firstTwo == "WR" || firstTwo == "PS") i = 1;
  }
  if (c[0] == "X") {
    primary += "S";
    alternate += "S";
    ++i;
  }
  auto emit = [&](const char* p, const char* a, std::size_t step) {
    primary += p;
    alternate += a;
    i += step;
  };
  while (i < n) {
    const std::string& ch = c[i];
    const std::string& next = at(i + 1);
    const std::string& after = at(i + 2);
    if (isVowel(ch)) {
      if (i == 0) emit("A", "A", 1);
      else emit("", "", 1);
    } else if (ch == "B") {
      emit("P", "P", next == "B" ? 2 : 1);
    } else if (ch == "C") {
      if (next == "H" && after == "A") emit("K", "K", 2);
      else if (next == "H") emit("X", "X", 2);
      else if (isOneOf(next, {"I", "E", "Y"})) emit("S", "S", 1);
      else if (next == "K") emit("K", "K", 2);
      else emit("K", "K", 1);
    } else if (ch == "D") {
      if (next == "G" && isOneOf(after, {"E", "I", "Y"})) emit("J", "J", 3);
      else if (next == "G") emit("TK", "TK", 2);
      else emit("T", "T", 1);
    } else if (ch == "F") {
      emit("F", "F", next == "F" ? 2 : 1);
    } else if (ch == "G") {
      if (next == "H" && (isVowel(after) || i + 2 >= n)) {
        const char* code = i == 0 ? "K" : "F";
        emit(code, code, 2);
      } else if (next == "H") {
        emit("", "", 2);
      } else if (next == "N") {
        emit("N", "KN", 2);
      } else if (isOneOf(next, {"I", "E", "Y"})) {
        emit("J", "K", 1);
      } else if (next == "G") {
        emit("K", "K", 2);
      } else {
        emit("K", "K", 1);
      }
    } else if (ch == "H") {
      if (isVowel(next) && (i == 0 || isVowel(c[i - 1]))) emit("H", "H", 1);
      else emit("", "", 1);
    } else if (isOneOf(ch, {"J", "K", "L", "M", "N", "R"})) {
      emit(ch.c_str(), ch.c_str(), next == ch ? 2 : 1);
    } else if (ch == "\u00D1") {
      emit("N", "N", 1);
    } else if (ch == "P") {
      if (next == "H") emit("F", "F", 2);
      else emit("P", "P", next == "P" ? 2 : 1);
    } else if (ch == "Q") {
      emit("K", "K", next == "Q" ? 2 : 1);
    } else if (ch == "S") {
      if (next == "H") emit("X", "X", 2);
      else if (next == "I" && isOneOf(after, {"O", "A"})) emit("X", "S", 3);
      else if (next == "C" && after == "H") emit("X", "SK", 3);
      else emit("S", "S", next == "S" ? 2 : 1);
    } else if (ch == "T") {
      if (next == "H") emit("0", "T", 2);
      else if (next == "I" && isOneOf(after, {"O", "A"})) emit("X", "X", 3);
      else if (next == "C" && after == "H") emit("X", "X", 3);
      else emit("T", "T", next == "T" ? 2 : 1);
    } else if (ch == "V") {
      emit("F", "F", next == "V" ? 2 : 1);
    } else if (ch == "W") {
      if (i == 0 && n > 1 && next == "H") emit("A", "A", 2);
      else if (isVowel(next)) emit("A", "A", 1);
      else emit("", "", 1);
    } else if (ch == "X") {
      emit("KS", "KS", next == "X" ? 2 : 1);
    } else if (ch == "Y") {
      if (isVowel(next)) emit("A", "A", 1);
      else emit("", "", 1);
    } else if (ch == "Z") {
      emit("S", "S", next == "Z" ? 2 : 1);
    } else {
      emit("", "", 1);
    }
  }
  Keys keys{primary, std::nullopt};
  if (alternate != primary) keys.alternate = alternate;
  return keys;
}

bool PhoneticMatcher::soundsAlike(std::string_view a, std::string_view b) {
  auto keysOf = [](std::string_view s) {
    std::pair<std::string, std::string> k;
    for (const auto& piece : splitAtSpaces(s)) {
      Keys pk = doubleMetaphone(piece);
      k.first += pk.primary;
      k.second += pk.alternate.value_or(pk.primary);
    }
    return k;
  };
  const auto [ap, aa] = keysOf(a);
  const auto [bp, ba] = keysOf(b);
  return ap == bp || ap == ba || aa == bp || aa == ba;
}

std::int64_t PhoneticMatcher::levenshteinDistance(std::string_view a, std::string_view b) {
  std::vector<std::string> x = characters(a), y = characters(b);
  if (x.empty()) return static_cast<std::int64_t>(y.size());
  if (y.empty()) return static_cast<std::int64_t>(x.size());
  if (y.size() > x.size()) std::swap(x, y);  // y is the shorter: rows of its length
  std::vector<std::int64_t> previous(y.size() + 1), current(y.size() + 1);
  for (std::size_t k = 0; k <= y.size(); ++k) previous[k] = static_cast<std::int64_t>(k);
  for (std::size_t r = 1; r <= x.size(); ++r) {
    current[0] = static_cast<std::int64_t>(r);
    for (std::size_t k = 1; k <= y.size(); ++k) {
      const std::int64_t cost = x[r - 1] == y[k - 1] ? 0 : 1;
      current[k] = std::min({current[k - 1] + 1, previous[k] + 1, previous[k - 1] + cost});
    }
    std::swap(previous, current);
  }
  return previous[y.size()];
}

std::int64_t PhoneticMatcher::commonSuffixLength(std::string_view a, std::string_view b) {
  const auto x = characters(a), y = characters(b);
  std::int64_t n = 0;
  while (static_cast<std::size_t>(n) < x.size() && static_cast<std::size_t>(n) < y.size() &&
         x[x.size() - 1 - static_cast<std::size_t>(n)] == y[y.size() - 1 - static_cast<std::size_t>(n)])
    ++n;
  return n;
}

bool PhoneticMatcher::allowsPhoneticComparison(std::string_view a, std::string_view b) {
  for (std::string_view s : {a, b}) {
    auto profile = TokenHeuristics::profile(s);
    if (!profile || profile->letterCount < 1 || profile->digitCount > 0) return false;
  }
  return true;
}

PhoneticMatcher::SimilarityScore PhoneticMatcher::similarity(std::string_view a, std::string_view b) {
  const std::string lowerA = text::lowercased(a), lowerB = text::lowercased(b);
  const std::string compactA = removeSpaces(lowerA), compactB = removeSpaces(lowerB);
  const auto ca = characters(compactA), cb = characters(compactB);
  SimilarityScore score;
  if (ca.empty() || cb.empty()) {
    score.editDistance = static_cast<std::int64_t>(std::max(ca.size(), cb.size()));
    return score;
  }
  score.editDistance = levenshteinDistance(compactA, compactB);
  score.phoneticMatch = allowsPhoneticComparison(a, b) && soundsAlike(lowerA, lowerB);
  const double lengthA = static_cast<double>(ca.size()), lengthB = static_cast<double>(cb.size());
  const double longest = std::max(lengthA, lengthB);
  const double base = longest < 1 ? 0 : 1 - static_cast<double>(score.editDistance) / longest;
  const double average = (lengthA + lengthB) * 0.5;
  std::size_t prefix = 0;
  while (prefix < ca.size() && prefix < cb.size() && ca[prefix] == cb[prefix]) ++prefix;
  const double suffix = static_cast<double>(commonSuffixLength(compactA, compactB));
  const double bonus = average > 0 ? (static_cast<double>(prefix) + suffix) / average * 0.15 : 0;
  const double s = (score.phoneticMatch ? 0.25 : 0.0) + 0.6 * base + bonus;
  score.normalizedSimilarity = s;
  const std::int64_t d = score.editDistance;
  if (s >= 0.85) score.confidence = ConfidenceLevel::high;
  else if (score.phoneticMatch && d < 3) score.confidence = ConfidenceLevel::high;
  else if (score.phoneticMatch && d < 7) score.confidence = ConfidenceLevel::medium;
  else if (s >= 0.7 && (d < 5 || score.phoneticMatch)) score.confidence = ConfidenceLevel::medium;
  else if (d < 3 && s >= 0.6) score.confidence = ConfidenceLevel::medium;
  else score.confidence = ConfidenceLevel::low;
  return score;
}

}  // namespace zorel
