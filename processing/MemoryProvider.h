// Gathers what the system remembers about the user's words into the two lists
// an AI rewrite's prompt carries: the correction memory (pairs of a heard form
// and the form to write: the dictionary's misheard forms first, then learned
// corrections) and the long-term vocabulary (dictionary words, then the
// vocabulary memory's terms, respelled the way the conversation on screen
// writes its partners' names). Corrections and terms the user rejected are
// left out.
//
//   auto memory = MemoryProvider::shared().memoryContext(transcript, context);
//
// Main-thread-only, like the stores it reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "processing/PersonalLexiconEngine.h"
#include "processing/PostProcessingDictionary.h"
#include "transcription/records/TranscriptionContext.h"
#include "transcription/VocabularyMemoryStore.h"

namespace zorel {

class MemoryProvider {
 public:
  struct MemoryContext {
    std::vector<PersonalLexiconEngine::PromptCorrection> corrections;  // at most 72, manual pairs first
    std::vector<std::string> longTermVocabulary;                       // at most 90, dictionary words first
  };

  struct Environment {
    std::shared_ptr<PostProcessingDictionary> dictionary;
    PersonalLexiconEngine* lexicon = nullptr;
    VocabularyMemoryStore* vocabularyMemory = nullptr;
    // The setting "useSpellingMemoryInPrompt" (default on).
    std::function<bool()> useSpellingMemoryInPrompt;
  };

  std::int64_t correctionLimit = 24;
  std::int64_t manualCorrectionLimit = 48;
  std::int64_t longTermLimit = 90;
  std::set<VocabularyMemorySource> longTermSources{VocabularyMemorySource::screenAccepted,
                                                   VocabularyMemorySource::correction, VocabularyMemorySource::manual,
                                                   VocabularyMemorySource::dictionaryLearned,
                                                   VocabularyMemorySource::imported};

  static MemoryProvider& shared();
  static void configureShared(Environment environment);
  explicit MemoryProvider(Environment environment);

  MemoryContext memoryContext(std::string_view text, const std::optional<TranscriptionContext>& context);

 private:
  Environment environment_;
};

}  // namespace zorel
