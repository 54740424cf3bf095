// The engine of per-context learned corrections, as far as erasing learned
// data needs it: its in-memory cache and its record in the user defaults under
// kStorageKey. Main-thread-only.
#pragma once

#include <string_view>

namespace zorel::platform {
class UserDefaults;
}

namespace zorel {

class PersonalLexiconEngine {
 public:
  static constexpr std::string_view kStorageKey = "personalLexicon.v1";

  virtual ~PersonalLexiconEngine() = default;
  // Empties the in-memory corrections.
  virtual void clearCache() = 0;
  // The defaults holding the engine's record.
  virtual platform::UserDefaults& defaults() = 0;
};

}  // namespace zorel
