// Gives a transcript the writing style chosen for the kind of application it
// goes into, without AI: `standard` leaves it alone, `casual` reads like a
// quick chat message (lower-case sentence starts and "i", no opening comma
// after "hey", no final period), `excited` turns sentence-ending periods into
// exclamation marks and `formal` writes contractions out in full. White
// space, line breaks and the order of everything are kept; web addresses,
// handles, paths, times and the caller's protected terms are not touched.
//
//   LocalStyleFormatter::format("Hey, I think I'm ready. See you soon.", WritingStyle::casual, {})
//       == "hey i think i'm ready. see you soon"
//
// A sentence-initial capitalised word that the text does not explain is kept
// when the spell checker does not know its lower-case form (a name), asked
// only on the main thread behind a 512-entry cache; off the main thread such
// words are lower-cased without asking.
//
// Thread-safe: the styles are pure; the spell-check cache and the checker are
// guarded by one mutex and used only from the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transcription/records/WritingStyle.h"

namespace zorel {
namespace platform {
class SpellChecker;
}

class LocalStyleFormatter {
 public:
  static std::string format(std::string_view text, WritingStyle style, const std::vector<std::string>& protectedTerms);

  // The spell checker behind `casual`; by default the system's Hunspell en_US
  // dictionary, opened on first use. Null: no checker (every word counts as
  // known). Also empties the cache.
  static void setSpellChecker(std::shared_ptr<platform::SpellChecker> checker);
  // How the formatter tells that it runs on the main thread; by default the
  // runtime's main actor.
  static void setMainThreadCheck(std::function<bool()> isMainThread);
  static constexpr std::size_t kSpellCheckCacheLimit = 512;
};

}  // namespace zorel
