#pragma once
// Finds the three SSML elements the synthesis front end understands:
// <phoneme ph="…">word</phoneme>, <sub alias="…">text</sub> and
// <say-as interpret-as="…" [format="…"]>text</say-as>. Names match in any
// case; elements do not nest; one lacking its required attribute is ignored.
//
// Thread-safety: pure; the patterns are compiled once and only read.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brannowick {

struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet;  // "ipa" when absent; carried, not used
        std::string ph;
        std::string text;
    };
    struct Sub {
        std::string alias;
        std::string text;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string text;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // The whole element in the input, as UTF-8 byte offsets [start, end).
    std::size_t start = 0;
    std::size_t end = 0;
};

namespace SSMLTagParser {
// Ordered by start position, last element first.
std::vector<SSMLParsedTag> parse(const std::string& text);
}

} // namespace brannowick
