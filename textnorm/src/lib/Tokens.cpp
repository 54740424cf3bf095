#include "textnorm/src/lib/Tokens.h"

#include <algorithm>

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_edge_mark(char32_t c) {
  switch (c) {
    case '!': case '"': case '(': case ')': case ',': case '.': case ':':
    case ';': case '?': case '[': case ']': case '`': case '{': case '}':
      return true;
    default:
      return false;
  }
}

bool is_inner_mark(char32_t c) {
  switch (c) {
    case '!': case '\'': case '(': case ')': case '?': case '[': case ']':
    case '{': case '}': case 0x00A7: case 0x2013:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<Token> split_tokens(std::string_view text) {
  std::vector<Token> tokens;
  bool first_word = true;
  for (std::string_view word : split_white_space(text)) {
    std::string word_separator = first_word ? "" : " ";
    first_word = false;

    // Code points with their byte offsets.
    std::vector<std::pair<char32_t, std::size_t>> chars;
    for (std::size_t pos = 0; pos < word.size();) {
      std::size_t at = pos;
      chars.emplace_back(next_code_point(word, pos), at);
    }
    auto piece = [&](std::size_t from, std::size_t to) {
      std::size_t b = chars[from].second;
      std::size_t e = to < chars.size() ? chars[to].second : word.size();
      return std::string(word.substr(b, e - b));
    };

    std::size_t lead = 0;
    while (lead < chars.size() && is_edge_mark(chars[lead].first)) ++lead;
    if (lead == chars.size()) {
      for (std::size_t i = 0; i < chars.size(); ++i) {
        tokens.push_back(Token{piece(i, i + 1), i == 0 ? word_separator : ""});
      }
      continue;
    }
    std::size_t trail = chars.size();
    while (trail > lead && is_edge_mark(chars[trail - 1].first)) --trail;

    for (std::size_t i = 0; i < lead; ++i) {
      tokens.push_back(Token{piece(i, i + 1), i == 0 ? word_separator : ""});
    }
    bool first_core = true;
    std::size_t run_start = lead;
    auto emit = [&](std::size_t from, std::size_t to) {
      tokens.push_back(Token{piece(from, to), first_core && lead == 0 ? word_separator : ""});
      first_core = false;
    };
    for (std::size_t i = lead; i < trail; ++i) {
      if (!is_inner_mark(chars[i].first)) continue;
      if (run_start < i) emit(run_start, i);
      emit(i, i + 1);
      run_start = i + 1;
    }
    if (run_start < trail) emit(run_start, trail);
    for (std::size_t i = trail; i < chars.size(); ++i) tokens.push_back(Token{piece(i, i + 1), ""});
  }
  return tokens;
}

void join_token(std::string& out, std::string_view separator, std::string_view piece) {
  if (!separator.empty()) {
    out.append(separator);
  } else if (!out.empty() && !piece.empty()) {
    char last = out.back();
    bool after_mark = last == '!' || last == ')' || last == '?' || last == ']' || last == '}' ||
                      (out.size() >= 3 && out.compare(out.size() - 3, 3, "\xE2\x80\x93") == 0);
    char first = piece.front();
    bool alnum = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                 (first >= '0' && first <= '9');
    if (after_mark && alnum) out.push_back(' ');
  }
  out.append(piece);
}

std::string span_text(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  std::string text = tokens[begin].token_text;
  for (std::size_t i = begin + 1; i < end; ++i) {
    text.append(tokens[i].separator);
    text.append(tokens[i].token_text);
  }
  return text;
}

std::size_t span_word_count(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  std::size_t words = 1;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (!tokens[i].separator.empty()) ++words;
  }
  return words;
}

std::size_t span_limit(const std::vector<Token>& tokens, std::size_t max_span) {
  return std::max<std::size_t>(1, std::min({max_span, tokens.size(), kMaxSpanTokens}));
}

std::size_t longest_span_end(const std::vector<Token>& tokens, std::size_t start, std::size_t limit) {
  const std::size_t last = std::min(tokens.size(), start + limit);
  std::size_t end = start + 1;
  std::size_t bytes = 0;
  for (; end < last; ++end) {
    bytes += tokens[end].separator.size() + tokens[end].token_text.size();
    if (bytes > kMaxSpanBytes) break;
  }
  return end;
}

std::optional<Language> parse_language(std::string_view code) {
  if (code == "en") return Language::en;
  if (code == "de") return Language::de;
  if (code == "es") return Language::es;
  if (code == "fr") return Language::fr;
  if (code == "hi") return Language::hi;
  if (code == "ja") return Language::ja;
  if (code == "zh") return Language::zh;
  return std::nullopt;
}

}  // namespace txnorm

