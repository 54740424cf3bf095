// Removes spoken filler utterances ("uh", "um", "hmm" and their stretched
// forms) from a transcript and repairs the spacing and punctuation the removal
// leaves behind; a capitalised filler that opened a sentence passes its
// capital on to the next word ("Um, so we went." -> "So we went.").
//
// Also the two helpers that tell a work-messaging application from a personal
// one by its name and bundle identifier.
//
// Pure functions over patterns compiled once; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel {

class TranscriptCleanup {
 public:
  // A text without any filler comes back byte for byte.
  static std::string removeFillers(std::string_view text);
};

// The present strings (an empty one counts) lower-cased and joined by one space.
std::string lowercasedJoinedContext(const std::optional<std::string>& first, const std::optional<std::string>& second);
// Whether a lower-cased text names a work-collaboration application.
bool mentionsMessagingApp(std::string_view lowercasedText);

}  // namespace zorel
