// What erasing the user's learned data (the settings' "Reset learned
// corrections") needs of the personal lexicon; PersonalLexiconEngine
// implements it. Header-only, so the settings store can take it without
// linking the correction passes.
// Main-thread-only.
#pragma once

namespace zorel {

class PersonalLexiconClearing {
 public:
  virtual ~PersonalLexiconClearing() = default;
  // Empties the cache and removes the stored document; asks for no sync.
  virtual void clearAll() = 0;
};

}  // namespace zorel
