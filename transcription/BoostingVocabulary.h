// Whether the user has any vocabulary worth boosting for a dictation: a
// dictionary word of at least 2 characters or a conversation term (not of the
// screen tier) of at least 3, after trimming, that is not a lower-case English
// stop word ("The" counts, "the" does not). The batch adapter prewarms its CTC
// tokenizer only when this holds.
//
//   if (hasBoostableVocabulary(store.words(), context)) co_await prewarm();
//
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcription/records/TranscriptionContext.h"

namespace zorel {

// dictionaryWords: the `word` of each entry of the dictionary's prompt
// snapshot, in order; read first.
bool hasBoostableVocabulary(const std::vector<std::string>& dictionaryWords,
                            const std::optional<TranscriptionContext>& context);

// The rule for one candidate with its source's minimum length in characters.
bool qualifiesAsBoostingTerm(std::string_view candidate, std::size_t minimumLength);

}  // namespace zorel
