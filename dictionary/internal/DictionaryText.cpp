#include "dictionary/internal/DictionaryText.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace zorel::dictionary_text {

namespace {

icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool isWhitespaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85; }

}  // namespace

std::string trimmed(std::string_view s) {
  // Whitespace is matched on code points, so walk the UTF-16 form.
  const auto u = toUnicode(s);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end && isWhitespaceOrNewline(u.char32At(start))) start = u.moveIndex32(start, 1);
  while (end > start) {
    const int32_t prev = u.moveIndex32(end, -1);
    if (!isWhitespaceOrNewline(u.char32At(prev))) break;
    end = prev;
  }
  if (start == 0 && end == u.length()) return std::string(s);
  return toUtf8(u.tempSubStringBetween(start, end));
}

std::string normalizedPhrase(std::string_view s) {
  thread_local std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse;
    return std::unique_ptr<icu::RegexPattern>(icu::RegexPattern::compile(icu::UnicodeString(u"\\s+"), 0, parse, status));
  }();
  const auto t = trimmed(s);
  bool plain = true;  // ASCII whose only whitespace is the space
  for (unsigned char c : t) plain = plain && c >= 0x20 && c < 0x80;
  if (plain && t.find("  ") == std::string::npos) return t;  // nothing to collapse
  UErrorCode status = U_ZERO_ERROR;
  const auto input = toUnicode(t);  // the matcher reads it until it is done
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(input, status));
  if (U_FAILURE(status)) return t;
  const auto out = m->replaceAll(icu::UnicodeString(u" "), status);
  return U_FAILURE(status) ? t : toUtf8(out);
}

std::string lowercased(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (auto& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  auto u = toUnicode(s);
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string normalizedForm(std::string_view s) { return lowercased(normalizedPhrase(s)); }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return toUnicode(a).caseCompare(toUnicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::size_t graphemeCount(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  thread_local std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (!it) return toUnicode(s).countChar32();
  const auto u = toUnicode(s);
  it->setText(u);
  std::size_t n = 0;
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++n;
  return n;
}

std::string caseInsensitiveSortKey(std::string_view s) {
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's collation orders every capital before every small
    // letter; the root order stands in for it.
    auto locale = icu::Locale::getDefault();
    if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    if (c) c->setStrength(icu::Collator::SECONDARY);  // letter case ignored, accents kept
    return c;
  }();
  // Folded first as well, so no locale's tailoring can tell the cases apart.
  const auto u = toUnicode(s).foldCase();
  if (!collator) return toUtf8(u);
  std::string key(64, '\0');
  int32_t n = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);  // without the terminating zero
  return key;
}

}  // namespace zorel::dictionary_text
