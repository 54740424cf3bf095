#include "text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace zorel::text {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string normalize(std::string_view s, bool compose) {
  if (isAscii(s)) return std::string(s);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = compose ? icu::Normalizer2::getNFCInstance(status)
                                      : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return std::string(s);
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  icu::UnicodeString out = n->normalize(in, status);
  if (U_FAILURE(status)) return std::string(s);
  std::string result;
  out.toUTF8String(result);
  return result;
}

// One character-break iterator per thread: creating one costs far more than a
// short text takes to walk.
icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) bi.reset();
    return bi;
  }();
  return it.get();
}

template <typename F>
std::string mapCase(std::string_view s, F&& f) {
  std::string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) c = 0xFFFD;
    f(out, c);
  }
  return out;
}

}  // namespace

std::string nfc(std::string_view s) { return normalize(s, true); }
std::string nfd(std::string_view s) { return normalize(s, false); }
bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

std::vector<std::string_view> graphemes(std::string_view s) {
  std::vector<std::string_view> out;
  if (s.empty()) return out;
  if (isAscii(s)) {
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      // CR LF is one cluster; every other ASCII character is one.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
        out.push_back(s.substr(i, 2));
        ++i;
      } else {
        out.push_back(s.substr(i, 1));
      }
    }
    return out;
  }
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (it == nullptr || U_FAILURE(status)) {
    if (ut) utext_close(ut);
    // Fall back to code points.
    int32_t i = 0;
    const auto n = static_cast<int32_t>(s.size());
    while (i < n) {
      int32_t start = i;
      U8_FWD_1(s.data(), i, n);
      out.push_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
  }
  it->setText(ut, status);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
    out.push_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  // Detach the iterator from the UText before closing it.
  icu::UnicodeString empty;
  it->setText(empty);
  utext_close(ut);
  return out;
}

std::size_t graphemeCount(std::string_view s) {
  if (isAscii(s)) {
    std::size_t n = s.size();
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
      if (s[i] == '\r' && s[i + 1] == '\n') --n;
    return n;
  }
  return graphemes(s).size();
}

std::string uppercased(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string lowercased(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

char32_t nextScalar(std::string_view s, std::size_t& i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  auto k = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s.data(), k, static_cast<int32_t>(s.size()), c);
  i = static_cast<std::size_t>(k);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::u32string scalars(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

char32_t firstScalar(std::string_view s) {
  if (s.empty()) return 0;
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void appendUtf8(std::string& out, char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  if (error) {
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(buf, static_cast<std::size_t>(len));
}

bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isHorizontalSpace(char32_t c) {
  return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isPunctuationScalar(char32_t c) { return u_ispunct(static_cast<UChar32>(c)); }

bool isLetterScalar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumberScalar(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isAlphanumericScalar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isUppercaseScalar(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool isLowercaseScalar(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool isCasedScalar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}

bool isWhiteSpace(std::string_view ch) { return !ch.empty() && isWhiteSpace(firstScalar(ch)); }
bool isLetter(std::string_view ch) { return !ch.empty() && isLetterScalar(firstScalar(ch)); }
bool isNumber(std::string_view ch) { return !ch.empty() && isNumberScalar(firstScalar(ch)); }
bool isLetterOrNumber(std::string_view ch) {
  if (ch.empty()) return false;
  char32_t c = firstScalar(ch);
  return isLetterScalar(c) || isNumberScalar(c);
}

namespace {
bool isSingleScalar(std::string_view ch) {
  if (ch.empty()) return false;
  int32_t i = 0;
  U8_FWD_1(ch.data(), i, static_cast<int32_t>(ch.size()));
  return static_cast<std::size_t>(i) == ch.size();
}
}  // namespace

bool isUppercase(std::string_view ch) {
  if (ch.empty()) return false;
  if (ch.size() == 1) return ch[0] >= 'A' && ch[0] <= 'Z';
  if (isSingleScalar(ch) && isUppercaseScalar(firstScalar(ch))) return true;
  const bool upperSame = uppercased(ch) == ch;
  if (!upperSame) return false;
  // Cased: a single cased scalar, or a character that case mapping changes.
  if (isSingleScalar(ch) && isCasedScalar(firstScalar(ch))) return true;
  return lowercased(ch) != ch;
}

bool isLowercase(std::string_view ch) {
  if (ch.empty()) return false;
  if (ch.size() == 1) return ch[0] >= 'a' && ch[0] <= 'z';
  if (isSingleScalar(ch) && isLowercaseScalar(firstScalar(ch))) return true;
  const bool lowerSame = lowercased(ch) == ch;
  if (!lowerSame) return false;
  if (isSingleScalar(ch) && isCasedScalar(firstScalar(ch))) return true;
  return uppercased(ch) != ch;
}

std::string_view trimHorizontalSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!isHorizontalSpace(nextScalar(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;  // back to the first byte of the last scalar
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    if (!isHorizontalSpace(nextScalar(s, i))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string_view trimWhiteSpace(std::string_view s) {
  auto gs = graphemes(s);
  std::size_t b = 0, e = gs.size();
  while (b < e && isWhiteSpace(gs[b])) ++b;
  while (e > b && isWhiteSpace(gs[e - 1])) --e;
  if (b == e) return s.substr(0, 0);
  const std::size_t start = static_cast<std::size_t>(gs[b].data() - s.data());
  const std::size_t end = static_cast<std::size_t>(gs[e - 1].data() - s.data()) + gs[e - 1].size();
  return s.substr(start, end - start);
}

std::string_view trimAscii(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::vector<std::string> splitAtWhiteSpace(std::string_view s) {
  std::vector<std::string> out;
  std::string current;
  for (std::string_view ch : graphemes(s)) {
    if (isWhiteSpace(ch)) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string collapsingWhiteSpace(std::string_view s) {
  std::string out;
  for (const std::string& piece : splitAtWhiteSpace(s)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

std::string unifyingApostrophes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s.compare(k, 3, "\xE2\x80\x99") == 0) {
      out += '\'';
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

}  // namespace zorel::text
