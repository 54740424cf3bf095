// The last pass of the number-word converter: single numbers under ten that
// stand beside a unit of measure, an upper-case meridiem, or a number in
// digits across a connector become digits ("five to 10" -> "5 to 10").
#include <unordered_map>

#include "processing/internal/NumberWords.h"
#include "text/Unicode.h"

namespace zorel::numberwords {
namespace {

std::string concat(const std::vector<Piece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p.text;
  return out;
}

bool isAsciiDigits(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string finalPass(const std::vector<Piece>& pieces) {
  std::vector<Token> tokens;
  for (const auto& piece : pieces) {
    for (Token& tok : tokenize(piece.text)) {
      tok.isFrozen = piece.isFrozen;
      tokens.push_back(std::move(tok));
    }
  }
  std::vector<std::size_t> words;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].isWord) words.push_back(k);
  if (words.size() < 2) return concat(pieces);

  Tokens t(tokens);
  const Tables& tb = tables();
  std::unordered_map<std::size_t, std::string> replacement;
  auto word = [&](std::size_t j) -> const std::string& { return tokens[words[j]].norm; };
  auto isNumber = [&](std::size_t j) { return replacement.count(words[j]) > 0 || isAsciiDigits(word(j)); };
  // Every token between words a and b is white space without a line break.
  auto plain = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = words[a] + 1; k < words[b]; ++k)
      if (!t.isWhitespaceOnly(k, false)) return false;
    return true;
  };
  auto plainRun = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k)
      if (!plain(k, k + 1)) return false;
    return true;
  };
  auto gapHasHyphen = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = words[a] + 1; k < words[b]; ++k)
      for (char32_t c : text::scalarsOf(tokens[k].text))
        if (isHyphenCharacter(c)) return true;
    return false;
  };
  auto glued = [&](std::size_t j) {
    if (j == 0) return false;
    const std::string& before = word(j - 1);
    if (before == "oh") return true;
    if (before == "and") return j >= 2 && isScaleOrHundred(word(j - 2));
    if (isNumberWord(before)) return plain(j - 1, j) || gapHasHyphen(j - 1, j);
    return false;
  };
  const std::size_t n = words.size();
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t k = words[j];
      if (replacement.count(k) || tokens[k].isFrozen) continue;
      auto d = lookup(tb.unitWords, word(j));
      if (!d || glued(j)) continue;
      bool convert = false;
      if (j + 1 < n && plain(j, j + 1)) {
        const std::string& next = word(j + 1);
        const std::string& nextText = tokens[words[j + 1]].text;
        if (contains(tb.measureWords, next) ||
            ((next == "am" || next == "pm") && text::uppercased(nextText) == nextText))
          convert = true;
      }
      if (!convert && j + 2 < n && contains(tb.connectorWords, word(j + 1)) && isNumber(j + 2) && plainRun(j, j + 2))
        convert = true;
      if (!convert && j + 3 < n && word(j + 1) == "out" && word(j + 2) == "of" && isNumber(j + 3) &&
          plainRun(j, j + 3))
        convert = true;
      if (!convert && j >= 1 && j + 2 < n && word(j + 1) == "and" && word(j - 1) == "between" && isNumber(j + 2) &&
          plainRun(j - 1, j + 2))
        convert = true;
      if (!convert && word(j) != "one" && j >= 2 && isNumber(j - 2) && plainRun(j - 2, j)) {
        if (contains(tb.connectorWords, word(j - 1))) convert = true;
        else if (word(j - 1) == "and" && j >= 3 && word(j - 3) == "between") convert = true;
      }
      if (!convert && j >= 3 && word(j - 1) == "of" && word(j - 2) == "out" && isNumber(j - 3) && plainRun(j - 3, j))
        convert = true;
      if (convert) replacement[k] = std::to_string(*d);
    }
  }
  if (replacement.empty()) return concat(pieces);
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    auto it = replacement.find(k);
    out += it == replacement.end() ? tokens[k].text : it->second;
  }
  return out;
}

}  // namespace zorel::numberwords
