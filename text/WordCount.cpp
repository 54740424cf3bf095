#include "text/WordCount.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace zorel {

namespace {

// Calls onWord(start, end) (UTF-16 offsets into `text`) for every word segment.
template <class OnWord>
void forEachWord(const icu::UnicodeString& text, OnWord onWord) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !words) return;
  words->setText(text);
  int32_t start = words->first();
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
    // Segments between boundaries with a "none" status are spaces and punctuation.
    if (words->getRuleStatus() >= UBRK_WORD_NONE_LIMIT) onWord(start, end);
  }
}

icu::UnicodeString fromUtf8(std::string_view utf8Text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
}

}  // namespace

std::int64_t countWords(std::string_view utf8Text) {
  if (utf8Text.empty()) return 0;
  std::int64_t count = 0;
  forEachWord(fromUtf8(utf8Text), [&](int32_t, int32_t) { ++count; });
  return count;
}

std::vector<std::string> words(std::string_view utf8Text) {
  std::vector<std::string> found;
  if (utf8Text.empty()) return found;
  const icu::UnicodeString text = fromUtf8(utf8Text);
  forEachWord(text, [&](int32_t start, int32_t end) {
    std::string word;
    text.tempSubStringBetween(start, end).toUTF8String(word);
    found.push_back(std::move(word));
  });
  return found;
}

}  // namespace zorel
