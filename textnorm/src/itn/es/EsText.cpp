#include "textnorm/src/itn/es/EsText.h"

#include <utility>

#include "textnorm/src/lib/Text.h"

namespace txnorm::es {

std::size_t find_joined(std::string_view text, std::string_view prefix, std::string_view name,
                        std::string_view suffix) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    if (at < prefix.size() || text.substr(at - prefix.size(), prefix.size()) != prefix) continue;
    if (text.substr(at + name.size()).starts_with(suffix)) return at - prefix.size();
  }
  return std::string_view::npos;
}

namespace {

// The last span prepared on this thread and its prepared form.
struct PreparedSpan {
  std::string span;
  std::string prepared;
  bool filled = false;
};

}  // namespace

const std::string& prepare(std::string_view span) {
  // Keyed by the span as given, so that a repeated call costs one comparison.
  thread_local PreparedSpan last;
  if (last.filled && span == last.span) return last.prepared;
  std::string_view trimmed = trim(span);
  bool ascii = true;
  for (char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    last.prepared.assign(trimmed);
    for (char& c : last.prepared) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  } else {
    last.prepared.assign(trim(lower_full(trimmed)));
  }
  last.span.assign(span);
  last.filled = true;
  return last.prepared;
}

std::string spoken_form(std::string_view span, std::string_view piece) {
  const std::string& prepared = prepare(span);
  std::string_view trimmed = trim(span);
  std::size_t offset = static_cast<std::size_t>(piece.data() - prepared.data());
  if (prepared.size() == trimmed.size() && offset + piece.size() <= trimmed.size()) {
    // Same byte length and the same character boundaries: the case mapping
    // kept every character's length, as it does for ASCII and the accented
    // Spanish letters, so the piece sits at the same bytes.
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    bool aligned = true;
    for (std::size_t i = 0; i < trimmed.size() && aligned; ++i) {
      aligned = continuation(trimmed[i]) == continuation(prepared[i]);
    }
    if (aligned) return std::string(trimmed.substr(offset, piece.size()));
  }
  return std::string(piece);
}

namespace {

// The character at `pos`: its byte length and whether it is white space.
std::pair<std::size_t, bool> char_at(std::string_view text, std::size_t pos) {
  auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return {1, c == ' ' || (c >= 0x09 && c <= 0x0D)};
  std::size_t next = pos;
  char32_t cp = next_code_point(text, next);
  return {next - pos, is_white_space(cp)};
}

}  // namespace

std::string_view first_word(std::string_view text) {
  std::string_view t = trim(text);
  for (std::size_t pos = 0; pos < t.size();) {
    auto [length, space] = char_at(t, pos);
    if (space) return t.substr(0, pos);
    pos += length;
  }
  return t;
}

std::string_view last_word(std::string_view text) {
  std::string_view t = trim(text);
  // Backwards from the end, one character at a time.
  std::size_t end = t.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
    if (char_at(t, start).second) return t.substr(end);
    end = start;
  }
  return t;
}


}  // namespace txnorm::es
