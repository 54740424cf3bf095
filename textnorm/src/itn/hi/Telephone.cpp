#include "textnorm/src/itn/hi/Telephone.h"

#include <array>

#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 10> kEnglishDigits = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
};

constexpr std::size_t kMinDigits = 4;
constexpr std::size_t kDigitBytes = 3;  // one Devanagari digit in UTF-8

// A token made only of Devanagari digits; the count of digits, 0 when it is not one.
std::size_t devanagari_digit_count(std::string_view token) {
  if (token.empty() || token.size() % kDigitBytes != 0) return 0;
  for (std::size_t at = 0; at < token.size(); at += kDigitBytes) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(token[at + k]); };
    if (b(0) != 0xE0 || b(1) != 0xA5 || b(2) < 0xA6 || b(2) > 0xAF) return 0;
  }
  return token.size() / kDigitBytes;
}

bool is_plus_word(std::string_view token) { return token == "+" || token == "plus" || token == "प्लस"; }

}  // namespace

std::optional<std::string> itn_hi_english_digit_value(std::string_view word) {
  for (std::size_t d = 0; d < kEnglishDigits.size(); ++d) {
    if (kEnglishDigits[d] == word) {
      std::string out;
      append_utf8(out, static_cast<char32_t>(0x0966 + d));
      return out;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::size_t>> itn_hi_collect_digit_tokens(
    const std::vector<std::string_view>& tokens, std::size_t position) {
  std::string digits;
  std::size_t count = 0;
  std::size_t i = position;
  while (i < tokens.size()) {
    std::size_t n = devanagari_digit_count(tokens[i]);
    if (n == 0) break;
    digits += tokens[i];
    count += n;
    ++i;
  }
  if (count < kMinDigits) return std::nullopt;
  return std::make_pair(std::move(digits), i - position);
}

std::string itn_hi_telephone_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  for (std::size_t i = 0; i < tokens.size();) {
    if (is_plus_word(tokens[i])) {
      if (auto collected = itn_hi_collect_digit_tokens(tokens, i + 1)) {
        const std::string& d = collected->first;
        constexpr std::size_t kCode = 2 * kDigitBytes;
        out.push_back(hi::concat({"+", std::string_view(d).substr(0, kCode), " ", std::string_view(d).substr(kCode)}));
        i += 1 + collected->second;
        continue;
      }
    }
    if (devanagari_digit_count(tokens[i]) > 0) {
      if (auto collected = itn_hi_collect_digit_tokens(tokens, i)) {
        out.push_back(collected->first);
        i += collected->second;
        continue;
      }
    }
    if (itn_hi_english_digit_value(tokens[i])) {
      std::string digits;
      std::size_t end = i;
      while (end < tokens.size()) {
        auto d = itn_hi_english_digit_value(tokens[end]);
        if (!d) break;
        digits += *d;
        ++end;
      }
      if (end - i >= kMinDigits) {
        out.push_back(std::move(digits));
        i = end;
        continue;
      }
    }
    out.emplace_back(tokens[i]);
    ++i;
  }
  return hi::join(out);
}

}  // namespace txnorm
