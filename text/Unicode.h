// Character rules shared by every pass that looks at user text: canonical
// composition, user-perceived characters (extended grapheme clusters), full
// locale-free case mapping and the Unicode character properties the passes ask
// about. Text is UTF-8 throughout; malformed bytes count as U+FFFD.
//
//   for (std::string_view ch : text::graphemes(s)) if (text::isLetter(ch)) ...
//   text::uppercased("straße") == "STRASSE"
//
// Stateless apart from per-thread ICU iterators; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::text {

// Canonical composition (NFC) and decomposition (NFD). Compare or hash text
// only after NFC, so that "Ñ" and "N" + U+0303 are one text.
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
bool canonicallyEqual(std::string_view a, std::string_view b);

// The extended grapheme clusters of s, in order, as views into s.
std::vector<std::string_view> graphemes(std::string_view s);
std::size_t graphemeCount(std::string_view s);

// Full Unicode case mapping in the root locale: "ß" upper-cases to "SS" and a
// character may grow. Results are not normalised.
std::string uppercased(std::string_view s);
std::string lowercased(std::string_view s);

// Decodes the code point at byte offset i and moves i past it; malformed
// bytes give U+FFFD.
char32_t nextScalar(std::string_view s, std::size_t& i);

// The code points of s without copying: `for (char32_t c : scalarsOf(s))`.
class ScalarRange {
 public:
  explicit ScalarRange(std::string_view s) : s_(s) {}
  class Iterator {
   public:
    Iterator(std::string_view s, std::size_t at) : s_(s), at_(at) { load(); }
    char32_t operator*() const { return current_; }
    Iterator& operator++() {
      at_ = next_;
      load();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    void load() {
      next_ = at_;
      if (at_ < s_.size()) current_ = nextScalar(s_, next_);
    }
    std::string_view s_;
    std::size_t at_, next_ = 0;
    char32_t current_ = 0;
  };
  Iterator begin() const { return Iterator(s_, 0); }
  Iterator end() const { return Iterator(s_, s_.size()); }

 private:
  std::string_view s_;
};
inline ScalarRange scalarsOf(std::string_view s) { return ScalarRange(s); }

// The code points of s as a string; appending one code point as UTF-8.
std::u32string scalars(std::string_view s);
char32_t firstScalar(std::string_view s);  // U+0000 for an empty text
void appendUtf8(std::string& out, char32_t c);

// Code-point properties.
bool isWhiteSpace(char32_t c);      // UCHAR_WHITE_SPACE
bool isLineBreak(char32_t c);       // U+000A..U+000D, U+0085, U+2028, U+2029
bool isHorizontalSpace(char32_t c); // tab and the space separators (Zs)
bool isPunctuationScalar(char32_t c); // general category P*
bool isLetterScalar(char32_t c);    // Alphabetic
bool isNumberScalar(char32_t c);    // any numeric type
bool isAlphanumericScalar(char32_t c);  // general category L*, M* or N*
bool isUppercaseScalar(char32_t c); // Uppercase property
bool isLowercaseScalar(char32_t c); // Lowercase property
bool isCasedScalar(char32_t c);

// Character (grapheme cluster) properties, decided by the first code point
// unless said otherwise.
bool isWhiteSpace(std::string_view ch);
bool isLetter(std::string_view ch);
bool isNumber(std::string_view ch);
bool isLetterOrNumber(std::string_view ch);
// Upper case when the character is one scalar with the Uppercase property, or
// a single cased scalar that upper-casing leaves unchanged, or a character that
// upper-casing leaves unchanged and lower-casing changes. Lower case likewise.
bool isUppercase(std::string_view ch);
bool isLowercase(std::string_view ch);

// Trims White_Space characters (line breaks included) from both ends.
std::string_view trimWhiteSpace(std::string_view s);
// Trims tabs and space separators, but not line breaks, from both ends.
std::string_view trimHorizontalSpace(std::string_view s);
// Trims only the given ASCII characters from both ends.
std::string_view trimAscii(std::string_view s, std::string_view chars);
// The pieces between runs of White_Space characters, empty ones dropped.
std::vector<std::string> splitAtWhiteSpace(std::string_view s);
// Trimmed of White_Space, each inner run of it made one blank.
std::string collapsingWhiteSpace(std::string_view s);
// Every typographic apostrophe (U+2019) made a plain one (').
std::string unifyingApostrophes(std::string_view s);

}  // namespace zorel::text
