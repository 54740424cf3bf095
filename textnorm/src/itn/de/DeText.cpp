#include "textnorm/src/itn/de/DeText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

#include "textnorm/src/lib/Text.h"

namespace txnorm::de {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_decimal(Int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Work on the magnitude as unsigned so that the most negative value has one.
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value)
                                         : static_cast<unsigned __int128>(value);
  char buffer[48];
  std::size_t at = sizeof(buffer);
  while (magnitude > 0) {
    buffer[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  if (negative) buffer[--at] = '-';
  return std::string(buffer + at, sizeof(buffer) - at);
}

std::string to_decimal_pad2(Int128 value) {
  if (value >= 0 && value < 10) return "0" + to_decimal(value);
  return to_decimal(value);
}

std::string join_words(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out.push_back(' ');
    out += words[i];
  }
  return out;
}

std::string lower_cached(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  thread_local std::string last_text;
  thread_local std::string last_lower;
  if (text != last_text) {
    last_lower = lower_full(text);
    last_text.assign(text);
  }
  return last_lower;
}

LoweredSpan::LoweredSpan(std::string_view span) : spoken_(trim(span)), lower_(lower_cached(spoken_)) {}

std::string LoweredSpan::original(std::string_view piece) const {
  std::size_t from = static_cast<std::size_t>(piece.data() - lower_.data());
  std::size_t to = from + piece.size();
  if (is_ascii(spoken_)) return std::string(spoken_.substr(from, to - from));

  // Lower-case character by character, noting where each character starts in
  // both texts; the whole-text mapping differs only in context-dependent cases
  // (a Greek final sigma), which then keep the lower-cased piece.
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // (lower offset, spoken offset)
  std::string rebuilt;
  std::size_t pos = 0;
  while (pos < spoken_.size()) {
    starts.emplace_back(rebuilt.size(), pos);
    std::size_t next = pos;
    next_code_point(spoken_, next);
    std::string_view one = spoken_.substr(pos, next - pos);
    if (one.size() == 1) {
      rebuilt += ascii_lower(one);
    } else {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(
          icu::StringPiece(one.data(), static_cast<int32_t>(one.size())));
      u.toLower(icu::Locale::getRoot());
      u.toUTF8String(rebuilt);
    }
    pos = next;
  }
  starts.emplace_back(rebuilt.size(), spoken_.size());
  if (rebuilt != lower_) return std::string(piece);

  auto spoken_offset = [&](std::size_t lower_offset) -> std::optional<std::size_t> {
    auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(lower_offset, std::size_t{0}));
    if (it == starts.end() || it->first != lower_offset) return std::nullopt;
    return it->second;
  };
  auto a = spoken_offset(from);
  auto b = spoken_offset(to);
  if (!a || !b) return std::string(piece);
  return std::string(spoken_.substr(*a, *b - *a));
}

}  // namespace txnorm::de
