// The services the custom dictionary's shared stores call, as connected by the
// composition root at launch (before the first store is created). A service
// that is not connected is skipped: its calls do nothing.
//
//   DictionaryServices::connect({.vocabularyMemory = &memory, .personalLexicon = &lexicon,
//                                .sync = &syncService, .rules = &fullRules});
//
// Main-thread-only.
#pragma once

#include "dictionary/DictionaryNeighbours.h"
#include "dictionary/LearnabilityRules.h"

#include <functional>

namespace zorel {

class DictionaryServices {
 public:
  struct Connections {
    VocabularyMemoryWriter* vocabularyMemory = nullptr;
    PersonalLexicon* personalLexicon = nullptr;
    DictionarySyncRequests* sync = nullptr;
    // The learnability rules; TokenShapeRules when none is given.
    const LearnabilityRules* rules = nullptr;
    // Whether adaptive learning is on (the "adaptiveDictionaryEnabled" setting).
    std::function<bool()> learningEnabled;
  };

  static void connect(Connections connections);

  static VocabularyMemoryWriter* vocabularyMemory();
  static PersonalLexicon* personalLexicon();
  static DictionarySyncRequests* sync();
  static const LearnabilityRules& rules();
  static bool learningEnabled();
};

}  // namespace zorel
