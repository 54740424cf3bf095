#include "textnorm/src/itn/hi/Address.h"

#include <optional>
#include <vector>

#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_digit_run(std::string_view text) {
  if (text.empty() || text.size() % 3 != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (b(0) != 0xE0 || b(1) != 0xA5 || b(2) < 0xA6 || b(2) > 0xAF) return false;
  }
  return true;
}

bool is_digit_token_with_comma(std::string_view token) {
  return token.size() >= 2 && token.back() == ',' && is_digit_run(token.substr(0, token.size() - 1));
}

std::optional<char> separator(std::string_view token) {
  if (token == "-" || token == "हाइफन" || token == "हाइफ़न") return '-';
  if (token == "/" || token == "बटा") return '/';
  return std::nullopt;
}

}  // namespace

std::string itn_hi_address_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  for (std::size_t i = 0; i < tokens.size();) {
    if (!is_digit_run(tokens[i]) && !is_digit_token_with_comma(tokens[i])) {
      out.emplace_back(tokens[i]);
      ++i;
      continue;
    }
    std::string buffer;
    bool closed = false;
    while (i < tokens.size()) {
      std::string_view t = tokens[i];
      if (is_digit_run(t)) {
        buffer += t;
        ++i;
      } else if (is_digit_token_with_comma(t)) {
        buffer += t.substr(0, t.size() - 1);
        out.push_back(buffer + ",");
        ++i;
        closed = true;
        break;
      } else if (auto sep = separator(t); sep && i + 1 < tokens.size() &&
                                         (is_digit_run(tokens[i + 1]) || is_digit_token_with_comma(tokens[i + 1]))) {
        buffer.push_back(*sep);
        ++i;
      } else {
        break;
      }
    }
    if (!closed && !buffer.empty()) out.push_back(std::move(buffer));
  }
  return hi::join(out);
}

}  // namespace txnorm
