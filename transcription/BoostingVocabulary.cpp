#include "transcription/BoostingVocabulary.h"

#include <array>
#include <algorithm>

#include "text/Unicode.h"

namespace zorel {
namespace {

constexpr std::array<std::string_view, 34> kStopWords{
    "the", "and", "a",   "an",    "in",    "on",    "at",   "by",   "for", "to",   "of",   "or",
    "but", "is",  "are", "was",   "were",  "be",    "been", "being", "that", "this", "these", "those",
    "with", "as", "from", "it",   "its",   "if",    "then", "else", "so",  "because"};

constexpr std::size_t kDictionaryMinimumLength = 2;
constexpr std::size_t kConversationMinimumLength = 3;

}  // namespace

bool qualifiesAsBoostingTerm(std::string_view candidate, std::size_t minimumLength) {
  const std::string_view trimmed = text::trimWhiteSpace(candidate);
  const auto characters = text::graphemes(trimmed);
  if (characters.size() < minimumLength) return false;
  const std::string lower = text::lowercased(trimmed);
  if (std::find(kStopWords.begin(), kStopWords.end(), lower) == kStopWords.end()) return true;
  return text::isUppercase(characters.front());
}

bool hasBoostableVocabulary(const std::vector<std::string>& dictionaryWords,
                            const std::optional<TranscriptionContext>& context) {
  for (const auto& word : dictionaryWords)
    if (qualifiesAsBoostingTerm(word, kDictionaryMinimumLength)) return true;
  if (!context || !context->conversation) return false;
  for (const auto& term : context->conversation->nonScreenTerms())
    if (qualifiesAsBoostingTerm(term.display, kConversationMinimumLength)) return true;
  return false;
}

}  // namespace zorel
