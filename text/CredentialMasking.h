// Recognition and masking of credential-like tokens (API keys, access tokens,
// bearer values, machine-generated strings) in text read from the screen, the
// caret or an error message, before it reaches an AI prompt, a vocabulary
// list or an analytics event.
//
//   auto masked = maskSecretTokens({text}, "[redacted]").front();
//   auto blanked = maskSecretTokens({text}).front();  // same length, spaces
//
// Texts are UTF-8. Every count, offset and range here is in user-perceived
// characters (grapheme clusters), never bytes. A token is a maximal run of
// characters none of which is white space (line breaks are white space).
//
// Pure functions without state; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

// Half-open range of character offsets [lowerBound, upperBound).
struct SecretTokenRange {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;
    bool operator==(const SecretTokenRange&) const = default;
};

// True when `text` (normally one token) looks like a credential: a piece of
// it opens with a well-known vendor's key prefix, is an AWS access-key
// identifier, or one of its words looks machine-generated. White space inside
// the text only separates words.
bool looksLikeSecretToken(std::string_view text);

// True when `word` (a run of letters and digits) looks machine-generated:
// long hexadecimal, rapidly alternating character classes, or digits mixed
// into a word with few vowels.
bool looksRandomWord(std::string_view word);

// True when `token` is the value of an HTTP bearer authorization written out
// in the text: `previous` ends in "Bearer" and the label before it (in
// `previous` itself, or else in `beforePrevious`) ends in "authorization".
bool followsCredentialLabel(std::string_view token, std::string_view previous, std::string_view beforePrevious);

// One range per credential token of `text`, in text order.
std::vector<SecretTokenRange> secretTokenRanges(std::string_view text);

// The texts, same length and order, with every credential token blanked. The
// texts are scanned as one joined sequence with nothing between them, so a
// token may run from the end of one text into the next. Without a
// placeholder each masked character becomes one space (every text keeps its
// length in characters); with one, each credential becomes one placeholder,
// placed where the credential begins.
std::vector<std::string> maskSecretTokens(const std::vector<std::string>& texts,
                                          std::optional<std::string_view> placeholder = std::nullopt);

}  // namespace zorel
