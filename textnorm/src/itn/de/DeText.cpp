#include "textnorm/src/itn/de/DeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "textnorm/src/lib/Text.h"

namespace txnorm::de {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Full Unicode lower-casing into `out`, whose buffer is reused. It differs
// from the per-character mapping only for U+0130 (capital I with dot, two
// characters in lower case) and the context-dependent Greek final sigma;
// texts without those two letters are mapped character by character, which
// saves the whole-text conversion.
void lower_span_into(std::string& out, std::string_view text, bool by_words = true) {
  // ASCII in place over a copy, as far as the first other byte.
  out.assign(text);
  std::size_t pos = 0;
  // Eight bytes at a time while they are all ASCII. Each byte is below 0x80,
  // so adding 0x3F (0x80 - 'A') or 0x25 (0x80 - '[') carries into no other
  // byte and sets its high bit exactly when it is at least 'A' or past 'Z';
  // the bytes with the first bit and not the second get 0x20, the case bit.
  if (by_words) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    while (pos + 8 <= out.size()) {
      std::uint64_t w;
      std::memcpy(&w, out.data() + pos, 8);
      if (w & kHigh) break;
      const std::uint64_t upper = (w + 0x3F3F3F3F3F3F3F3FULL) & ~(w + 0x2525252525252525ULL) & kHigh;
      if (upper != 0) {
        w |= upper >> 2;
        std::memcpy(out.data() + pos, &w, 8);
      }
      pos += 8;
    }
  }
  for (; pos < out.size() && static_cast<unsigned char>(out[pos]) < 0x80; ++pos) {
    if (out[pos] >= 'A' && out[pos] <= 'Z') out[pos] = static_cast<char>(out[pos] - 'A' + 'a');
  }
  if (pos == out.size()) return;
  out.resize(pos);
  while (pos < text.size()) {
    char b = text[pos];
    if (static_cast<unsigned char>(b) < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
      ++pos;
      continue;
    }
    char32_t c = next_code_point(text, pos);
    if (c == 0x0130 || c == 0x03A3) {
      out = lower_full(text);
      return;
    }
    append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
}

}  // namespace

std::string lower_span(std::string_view text) {
  std::string out;
  lower_span_into(out, text);
  return out;
}

std::string lower_span_reference(std::string_view text) {
  std::string out;
  lower_span_into(out, text, false);
  return out;
}


bool WordCursor::is_cut(std::size_t& pos) const {
  unsigned char c = static_cast<unsigned char>(text_[pos]);
  if (c < 0x80) {
    ++pos;
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (hyphens_ && c == '-');
  }
  return is_white_space(next_code_point(text_, pos));
}

bool WordCursor::next(std::string_view& word) {
  std::size_t start = std::string_view::npos;
  while (pos_ < text_.size()) {
    std::size_t at = pos_;
    // ASCII bytes, nearly all of a span, are tested here rather than through
    // is_cut; the rest go the full way.
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    bool cut;
    if (c < 0x80) {
      ++pos_;
      cut = c == ' ' || (c >= 0x09 && c <= 0x0D) || (hyphens_ && c == '-');
    } else {
      cut = is_cut(pos_);
    }
    if (cut && start != std::string_view::npos) {
      word = text_.substr(start, at - start);
      return true;
    }
    if (!cut && start == std::string_view::npos) start = at;
  }
  if (start == std::string_view::npos) return false;
  word = text_.substr(start);
  return true;
}

std::size_t count_words(std::string_view text, std::size_t limit) {
  WordCursor words(text);
  std::string_view word;
  std::size_t n = 0;
  while (n < limit && words.next(word)) ++n;
  return n;
}

std::string_view last_word(std::string_view text) {
  // From the end while the bytes are plain ASCII; any other byte hands over
  // to the forward reading, which knows every kind of white space.
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= 0x09 && text[end - 1] <= 0x0D))) --end;
  std::size_t start = end;
  while (start > 0) {
    unsigned char c = static_cast<unsigned char>(text[start - 1]);
    if (c >= 0x80) {
      WordCursor words(text);
      std::string_view word, last;
      while (words.next(word)) last = word;
      return last;
    }
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) break;
    --start;
  }
  return text.substr(start, end - start);
}

LoweredSpan::LoweredSpan(std::string_view span) {
  // A few recent spans, not just the last: a tagger that reads part of its
  // span with another tagger (a measure's number) must not push the span the
  // rest of the cascade still reads out of the cache.
  constexpr std::size_t kKept = 4;
  // One thread-local object, so the library's dynamic TLS is looked up once
  // per span rather than once per field.
  struct Cache {
    std::shared_ptr<Entry> recent[kKept];
    std::size_t next_slot = 0;
  };
  // A plain pointer needs no initialisation guard, so each span costs one
  // thread-local lookup; the owner is reached only on a thread's first span.
  thread_local Cache* cache = nullptr;
  if (cache == nullptr) {
    thread_local std::unique_ptr<Cache> owner = std::make_unique<Cache>();
    cache = owner.get();
  }
  auto& recent = cache->recent;
  std::size_t& next_slot = cache->next_slot;
  // Spans of the span search never have white space at their ends: test the
  // two end bytes before the full trim.
  auto plain_end = [](unsigned char c) { return c > 0x20 && c < 0x7F; };
  std::string_view spoken = !span.empty() && plain_end(static_cast<unsigned char>(span.front())) &&
                                    plain_end(static_cast<unsigned char>(span.back()))
                                ? span
                                : trim(span);
  // Newest first: the span the cascade is on was most often lowered last.
  for (std::size_t i = 1; i <= kKept; ++i) {
    const auto& entry = recent[(next_slot + kKept - i) % kKept];
    if (entry && entry->spoken == spoken) {
      entry_ = entry;
      return;
    }
  }
  std::shared_ptr<Entry>& slot = recent[next_slot];
  next_slot = (next_slot + 1) % kKept;
  // An entry no live LoweredSpan holds any more is rewritten in place, keeping
  // its buffers; one still held (its views must stay valid) is left to its
  // holders and replaced. Only this thread can hand out a cached entry, so a
  // count of one cannot grow behind our back.
  if (!slot || slot.use_count() != 1) slot = std::make_shared<Entry>();
  slot->spoken.assign(spoken);
  lower_span_into(slot->lower, spoken);
  entry_ = slot;
}

std::string LoweredSpan::original(std::string_view piece) const {
  const std::string_view spoken = entry_->spoken;
  const std::string& lower = entry_->lower;
  std::size_t from = static_cast<std::size_t>(piece.data() - lower.data());
  std::size_t to = from + piece.size();
  if (is_ascii(spoken)) return std::string(spoken.substr(from, to - from));

  // Lower-case character by character, noting where each character starts in
  // both texts; the whole-text mapping differs from it only in the form of a
  // Greek final sigma.
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // (lower offset, spoken offset)
  std::string rebuilt;
  std::size_t pos = 0;
  while (pos < spoken.size()) {
    starts.emplace_back(rebuilt.size(), pos);
    std::size_t next = pos;
    next_code_point(spoken, next);
    std::string_view one = spoken.substr(pos, next - pos);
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
  starts.emplace_back(rebuilt.size(), spoken.size());
  // Offsets carry over when every character keeps its lower-cased length
  // (the two forms of sigma are both two bytes).
  if (rebuilt.size() != lower.size()) return std::string(piece);

  auto spokenoffset = [&](std::size_t lower_offset) -> std::optional<std::size_t> {
    auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(lower_offset, std::size_t{0}));
    if (it == starts.end() || it->first != lower_offset) return std::nullopt;
    return it->second;
  };
  auto a = spokenoffset(from);
  auto b = spokenoffset(to);
  if (!a || !b) return std::string(piece);
  return std::string(spoken.substr(*a, *b - *a));
}

}  // namespace txnorm::de
