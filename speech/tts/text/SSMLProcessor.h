#pragma once
// Turns text with SSML <phoneme>, <sub> and <say-as> elements into plain text
// for synthesis plus pronunciation overrides for the phonemizer. Any other
// mark-up stays in the text as written.
//
//   auto r = SSMLProcessor::process("Say <phoneme ph='t ə m'>tomato</phoneme>");
//   // r.text == "Say tomato", r.phoneticOverrides[0].wordIndex == 1
//
// Thread-safety: pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick {

struct TtsPhoneticOverride {
    int64_t wordIndex = 0;                 // words before the element in the processed text
    std::vector<std::string> tokens;       // ph trimmed of blanks, split on U+0020
    std::vector<std::string> scalarTokens; // every scalar of ph, spaces included
    std::string raw;                       // ph as written
    std::string word;                      // the enclosed text trimmed of blanks
    bool operator==(const TtsPhoneticOverride&) const = default;
};

struct SSMLProcessingResult {
    std::string text;
    std::vector<TtsPhoneticOverride> phoneticOverrides;  // ascending wordIndex
};

namespace SSMLProcessor {

SSMLProcessingResult process(const std::string& text);

// Words that end before the byte offset: a run of word characters (letters,
// numbers, apostrophes other than U+2019, emoji) counts once a separator
// follows it.
int64_t wordIndex(std::string_view text, std::size_t position);

} // namespace SSMLProcessor

} // namespace brannowick
