// English electronic addresses, written to spoken: web addresses with or
// without a scheme, bare domains, e-mail addresses, dotted IPv4 addresses and
// letter words joined by "/".
//
//   "john.doe@example.com" -> "john dot doe at example dot com"
//   "https://site.org/index.html" -> "HTTPS colon slash slash site dot org slash index dot HTML"
//
// Punctuation is read as words, digits one by one, ordinary words in lower
// case; acronyms the synthesiser should spell (schemes, "WWW", country
// domains, file types, a few product names) come out in capitals.
// Two flags travel with every word: `spell` (an e-mail address, or an address
// that begins with a scheme or "www."; unlisted domains and product words are
// spelled) and `last` (the word is the final label of a host name).
// Thread-safe: pure functions; the word sets are built once on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_en_electronic_expand(std::string_view span);

// One piece without separators: letters through en_read_word, each digit as
// its word, "&" "+" "-" "_" "~" as words, anything else dropped
// ("user123" -> "user one two three").
std::string en_read_token(std::string_view token, bool spell, bool last);
// One run of ASCII letters ("earlyaccess" -> "early access" when spelled).
std::string en_read_word(std::string_view word, bool spell, bool last);
// An address body with its ".", "/" and ":" read as words.
std::string en_read_url_body(std::string_view text, bool spell);
// A host name, optionally followed by "/" and a path.
std::string en_read_address(std::string_view text, bool spell);
std::optional<std::string> en_read_email(std::string_view text);
// Dotted labels, the last one two to four letters, one before it with a letter.
bool en_looks_like_domain(std::string_view text);

// The readings of the pieces of the text between "." characters (empty pieces
// kept), each spelled as in an e-mail address; the caller joins them with
// " dot ".
std::vector<std::string> tn_en_read_dotted_pieces(std::string_view text);
// The readings of the labels of a host name with the caller's `spell`; only
// the label at `last_position` is read as the final one.
std::vector<std::string> tn_en_read_host_pieces(const std::vector<std::string_view>& pieces, bool spell,
                                                std::size_t last_position);

}  // namespace txnorm
