// What one learned correction changed in the dictionary, kept by the learning
// service for the overlay's card and its undo (DictionaryStore::undoLearnedWord).
// Thread-compatible value type.
#pragma once

#include "platform/persistence/Uuid.h"

#include <string>

namespace zorel {

struct LearnedWordReceipt {
  platform::Uuid entryId;     // the entry holding the word after the add
  std::string word;           // the corrected word as learned
  std::string originalWord;   // the misheard form as observed
  bool createdEntry = false;  // no entry held the word before
  bool addedAlias = false;    // an existing entry gained the misheard form
  friend bool operator==(const LearnedWordReceipt&, const LearnedWordReceipt&) = default;
};

}  // namespace zorel
