#include "dictionary/internal/DictionaryText.h"

#include "text/Regex.h"
#include "text/Unicode.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace zorel::dictionary_text {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string trimmed(std::string_view s) {
  // Most words are ASCII; their whitespace is the ASCII one.
  if (isAscii(s)) return std::string(text::trimAscii(s, " \t\n\v\f\r"));
  return std::string(text::trimWhiteSpace(s));
}

std::string normalizedPhrase(std::string_view s) {
  static const text::Regex kWhitespaceRun("\\s+");
  auto t = trimmed(s);
  bool plain = true;  // ASCII whose only whitespace is the single space
  for (unsigned char c : t) plain = plain && c >= 0x20 && c < 0x80;
  if (plain && t.find("  ") == std::string::npos) return t;
  return kWhitespaceRun.replaceAll(t, " ");
}

std::string lowercased(std::string_view s) { return text::lowercased(s); }

std::string normalizedForm(std::string_view s) { return text::lowercased(normalizedPhrase(s)); }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return text::toUnicode(a).caseCompare(text::toUnicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::size_t graphemeCount(std::string_view s) { return text::graphemeCount(s); }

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
  auto u = text::toUnicode(s);
  u.foldCase();
  if (!collator) return text::toUtf8(u);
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
