// The custom dictionary's store, as far as erasing learned data needs it.
// Main-thread-only.
#pragma once

namespace zorel {

class DictionaryStore {
 public:
  virtual ~DictionaryStore() = default;
  // Deletes every entry learned automatically, with its origin aliases;
  // entries the user added by hand stay.
  virtual void clearLearnedWords() = 0;
};

}  // namespace zorel
