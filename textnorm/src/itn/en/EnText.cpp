#include "textnorm/src/itn/en/EnText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textnorm/src/lib/Text.h"

namespace txnorm::en {


std::optional<Int128> parse_digit_string(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  Int128 value = 0;
  for (char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
    if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
    if (__builtin_add_overflow(value, c - '0', &value)) return std::nullopt;
  }
  return value;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view last_chars(std::string_view text, std::size_t n) {
  std::size_t start = text.size();
  while (n > 0 && start > 0) {
    --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    --n;
  }
  return text.substr(start);
}

std::string_view drop_last_chars(std::string_view text, std::size_t n) {
  std::string_view tail = last_chars(text, n);
  return text.substr(0, text.size() - tail.size());
}

std::size_t ascii_ifind(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const char first = lower(needle[0]);
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (lower(text[i]) != first) continue;
    if (ascii_iequals(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != ' ' && (c < 0x09 || c > 0x0D); };
  if (text.empty() || (plain(text.front()) && plain(text.back()))) return text;
  return txnorm::trim(text);
}

std::vector<std::string_view> split_words(std::string_view text) {
  if (!is_ascii(text)) return split_white_space(text);
  std::vector<std::string_view> words;
  for_each_ascii_word(text, [&](std::string_view raw, std::string_view) {
    words.push_back(raw);
    return true;
  });
  return words;
}

std::string lower_trimmed(std::string_view span) { return std::string(en::trim(lower_full(span))); }

std::vector<std::string_view> split_at_every(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    pieces.push_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  pieces.push_back(text.substr(pos));
  return pieces;
}

bool is_ascii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + i, 8);
    if (chunk & 0x8080808080808080ull) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

bool ascii_istarts_with(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && ascii_iequals(text.substr(0, lower.size()), lower);
}

bool ascii_iends_with(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && ascii_iequals(text.substr(text.size() - lower.size()), lower);
}

namespace {
bool ascii_space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

std::string_view first_ascii_word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && ascii_space(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !ascii_space(text[end])) ++end;
  return text.substr(start, end - start);
}

std::string_view last_ascii_word(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && ascii_space(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !ascii_space(text[start - 1])) --start;
  return text.substr(start, end - start);
}

bool PrefixMissMemo::covers(std::string_view span) const {
  return span.data() == data_ && span.size() <= copy_.size() &&
         std::memcmp(span.data(), copy_.data(), span.size()) == 0;
}

void PrefixMissMemo::remember(std::string_view span) {
  data_ = span.data();
  copy_.assign(span);
}

LowerAscii::LowerAscii(std::string_view text) {
  char* out = small_;
  if (text.size() > sizeof small_) {
    large_.resize(text.size());
    out = large_.data();
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  view_ = std::string_view(out, text.size());
}

LowerWord::LowerWord(std::string_view word) {
  if (word.size() > sizeof buffer_) return;
  for (char c : word) buffer_[size_++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace txnorm::en

namespace txnorm {

std::string itn_digits_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (en::is_ascii_digit(c)) out.push_back(c);
  }
  return out;
}

}  // namespace txnorm
