#include "text/CredentialMasking.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <memory>

namespace zorel {
namespace {

// Character classes, taken from a character's first code point. Hexadecimal
// digits and vowels are single ASCII characters only.
enum CharFlag : std::uint8_t {
    kWhiteSpace = 1 << 0,
    kLetter = 1 << 1,
    kNumber = 1 << 2,
    kUpperLetter = 1 << 3,
    kAlphanumeric = 1 << 4,  // letters, marks and numbers
    kHexDigit = 1 << 5,
    kVowel = 1 << 6,
    kSeparator = 1 << 7,  // one of the token separator characters
};

// The characters at which a token is cut into pieces.
constexpr std::string_view kTokenSeparatorCharacters = "=:\"'`()[]{}<>,;|";

// Published prefixes: OpenAI secret keys; Stripe secret, publishable and
// restricted keys; GitHub classic personal, OAuth, server-to-server,
// user-to-server and fine-grained personal tokens; GitLab personal tokens;
// Slack workspace-app, bot, user, legacy session and app-level tokens; Google
// API keys; Hugging Face user tokens; JSON Web Tokens ("{" + "\"" + letter,
// Base64url-encoded, always opens "eyJ").
constexpr std::array<std::string_view, 18> kVendorPrefixes = {
    "sk-",   "sk_",   "pk_",   "rk_",   "ghp_",  "gho_",  "ghs_", "ghu_", "github_pat_",
    "glpat-", "xoxa-", "xoxb-", "xoxp-", "xoxs-", "xapp-", "AIza", "hf_",  "eyJ",
};

// AWS access-key identifiers: long-term keys and temporary (session) keys.
constexpr std::array<std::string_view, 2> kAccessKeyPrefixes = {"AKIA", "ASIA"};

std::uint8_t classify(UChar32 c, std::size_t byteLength) {
    std::uint8_t flags = 0;
    if (u_isUWhiteSpace(c)) flags |= kWhiteSpace;
    const std::uint32_t category = U_GET_GC_MASK(c);
    if (category & U_GC_L_MASK) flags |= kLetter;
    if (category & U_GC_N_MASK) flags |= kNumber;
    if (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) flags |= kAlphanumeric;
    if ((flags & kLetter) && u_hasBinaryProperty(c, UCHAR_UPPERCASE)) flags |= kUpperLetter;
    if (byteLength == 1) {
        const char ascii = static_cast<char>(c);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) flags |= kHexDigit;
        if (std::string_view("aeiouAEIOU").find(ascii) != std::string_view::npos) flags |= kVowel;
        if (kTokenSeparatorCharacters.find(ascii) != std::string_view::npos) flags |= kSeparator;
    }
    return flags;
}

// The character break iterator is costly to make and not shareable between
// threads: one per thread, made on first use. Null when ICU has no break
// rules, in which case characters fall back to code points.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// A UTF-8 text cut into user-perceived characters.
class Characters {
public:
    Characters() = default;
    explicit Characters(std::string_view utf8) { append(utf8); }

    // Appends a text segmented on its own, so that joined texts keep their
    // own characters at the seam.
    void append(std::string_view utf8) {
        const std::size_t base = text_.size();
        text_.append(utf8);
        if (utf8.empty()) return;
        std::vector<std::size_t> ends;
        if (icu::BreakIterator* breaks = characterBreaks()) {
            UErrorCode status = U_ZERO_ERROR;
            UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
            if (U_SUCCESS(status)) breaks->setText(ut, status);
            if (U_SUCCESS(status)) {
                for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE; p = breaks->next()) {
                    ends.push_back(static_cast<std::size_t>(p));
                }
            }
            utext_close(ut);
            if (U_FAILURE(status)) ends.clear();
        }
        if (ends.empty()) {
            for (int32_t i = 0, n = static_cast<int32_t>(utf8.size()); i < n;) {
                UChar32 c;
                U8_NEXT(utf8.data(), i, n, c);
                ends.push_back(static_cast<std::size_t>(i));
            }
        }
        std::size_t start = 0;
        for (std::size_t end : ends) {
            int32_t i = static_cast<int32_t>(start);
            UChar32 c;
            U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
            if (c < 0) c = 0xFFFD;
            starts_.push_back(base + start);
            flags_.push_back(classify(c, end - start));
            start = end;
        }
    }

    std::size_t size() const { return flags_.size(); }
    bool is(std::size_t i, std::uint8_t flag) const { return (flags_[i] & flag) != 0; }
    std::size_t byteStart(std::size_t i) const { return i < starts_.size() ? starts_[i] : text_.size(); }
    // The UTF-8 bytes of characters [begin, end).
    std::string_view bytes(std::size_t begin, std::size_t end) const {
        return std::string_view(text_).substr(byteStart(begin), byteStart(end) - byteStart(begin));
    }

private:
    std::string text_;
    std::vector<std::size_t> starts_;  // byte offset of each character
    std::vector<std::uint8_t> flags_;
};

// Characters [begin, end) of a text.
struct Span {
    const Characters* chars = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
    bool empty() const { return begin == end; }
    bool is(std::size_t i, std::uint8_t flag) const { return chars->is(begin + i, flag); }
    std::string_view bytes() const { return chars ? chars->bytes(begin, end) : std::string_view(); }
};

Span trimmedOfNonAlphanumerics(Span s) {
    while (!s.empty() && !s.is(0, kAlphanumeric)) ++s.begin;
    while (!s.empty() && !s.is(s.size() - 1, kAlphanumeric)) --s.end;
    return s;
}

// Cuts `s` at every character with one of `flags` (with `cutOnMissing`: at
// every character with none of them), dropping empty parts.
std::vector<Span> cut(Span s, std::uint8_t flags, bool cutOnMissing = false) {
    std::vector<Span> parts;
    std::size_t start = s.begin;
    for (std::size_t i = s.begin; i <= s.end; ++i) {
        bool boundary = i == s.end;
        if (!boundary) {
            const bool has = s.chars->is(i, flags);
            boundary = cutOnMissing ? !has : has;
        }
        if (boundary) {
            if (i > start) parts.push_back({s.chars, start, i});
            start = i + 1;
        }
    }
    return parts;
}

std::vector<Span> pieces(Span s) { return s.chars ? cut(s, kSeparator) : std::vector<Span>{}; }

// Whether the span's first characters are exactly the prefix's ASCII
// characters, one for one.
bool beginsWith(Span s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    std::string_view bytes = s.bytes();
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const std::size_t at = s.chars->byteStart(s.begin + i) - s.chars->byteStart(s.begin);
        const std::size_t length = s.chars->byteStart(s.begin + i + 1) - s.chars->byteStart(s.begin + i);
        if (length != 1 || bytes[at] != prefix[i]) return false;
    }
    return true;
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    value.toLower(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}

bool looksRandomWord(Span word) {
    const std::size_t n = word.size();
    if (n < 8) return false;
    enum class Class { digit, upper, other };
    auto classOf = [&](std::size_t i) {
        if (word.is(i, kNumber)) return Class::digit;
        if (word.is(i, kUpperLetter)) return Class::upper;
        return Class::other;
    };
    std::size_t digits = 0, vowels = 0, changes = 0;
    bool allHex = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (word.is(i, kNumber)) ++digits;
        if (word.is(i, kVowel)) ++vowels;
        if (!word.is(i, kHexDigit)) allHex = false;
        if (i + 1 < n && classOf(i) != classOf(i + 1)) ++changes;
    }
    if (digits == n) return false;
    if (n >= 16 && digits >= 1 && allHex) return true;
    // Ratios in integers: changes / (n - 1) >= 0.75, >= 0.45; vowels / (n - digits) < 0.3.
    if (4 * changes >= 3 * (n - 1)) return true;
    if (n < 10) return false;
    return digits >= 1 && 20 * changes >= 9 * (n - 1) && 10 * vowels < 3 * (n - digits);
}

bool looksLikeSecretToken(Span text) {
    const Span trimmed = trimmedOfNonAlphanumerics(text);
    if (trimmed.empty()) return false;
    for (Span piece : pieces(trimmed)) {
        piece = trimmedOfNonAlphanumerics(piece);
        if (piece.size() >= 16) {
            for (std::string_view prefix : kVendorPrefixes) {
                if (beginsWith(piece, prefix)) return true;
            }
        }
        if (piece.size() == 20) {
            bool upperOrNumber = true;
            for (std::size_t i = 0; i < piece.size() && upperOrNumber; ++i) {
                upperOrNumber = piece.is(i, kUpperLetter | kNumber);
            }
            if (upperOrNumber) {
                for (std::string_view prefix : kAccessKeyPrefixes) {
                    if (beginsWith(piece, prefix)) return true;
                }
            }
        }
    }
    for (const Span& word : cut(trimmed, kLetter | kNumber, /*cutOnMissing=*/true)) {
        if (looksRandomWord(word)) return true;
    }
    return false;
}

bool followsCredentialLabel(Span token, Span previous, Span beforePrevious) {
    const std::vector<Span> previousPieces = pieces(previous);
    if (previousPieces.empty()) return false;
    // Only a six-character piece can lower-case to "bearer": every character
    // that lower-cases to one of its letters is that letter.
    const Span last = previousPieces.back();
    if (last.size() != 6 || lowercased(last.bytes()) != "bearer") return false;
    Span label;
    if (previousPieces.size() >= 2) {
        label = previousPieces[previousPieces.size() - 2];
    } else {
        const std::vector<Span> earlierPieces = pieces(beforePrevious);
        if (earlierPieces.empty()) return false;
        label = earlierPieces.back();
    }
    constexpr std::string_view kSuffix = "authorization";
    const Characters lowerLabel(lowercased(label.bytes()));
    if (lowerLabel.size() < kSuffix.size()) return false;
    if (lowerLabel.bytes(lowerLabel.size() - kSuffix.size(), lowerLabel.size()) != kSuffix) return false;
    return trimmedOfNonAlphanumerics(token).size() >= 8;
}

std::vector<SecretTokenRange> secretTokenRanges(const Characters& chars) {
    std::vector<SecretTokenRange> ranges;
    Span previous{&chars, 0, 0};
    Span beforePrevious{&chars, 0, 0};
    std::size_t i = 0;
    while (i < chars.size()) {
        if (chars.is(i, kWhiteSpace)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < chars.size() && !chars.is(j, kWhiteSpace)) ++j;
        const Span token{&chars, i, j};
        if (looksLikeSecretToken(token) || followsCredentialLabel(token, previous, beforePrevious)) {
            ranges.push_back({i, j});
        }
        beforePrevious = previous;
        previous = token;
        i = j;
    }
    return ranges;
}

Span whole(const Characters& chars) { return {&chars, 0, chars.size()}; }

}  // namespace

bool looksLikeSecretToken(std::string_view text) {
    const Characters chars(text);
    return looksLikeSecretToken(whole(chars));
}

bool looksRandomWord(std::string_view word) {
    const Characters chars(word);
    return looksRandomWord(whole(chars));
}

bool followsCredentialLabel(std::string_view token, std::string_view previous, std::string_view beforePrevious) {
    const Characters t(token), p(previous), q(beforePrevious);
    return followsCredentialLabel(whole(t), whole(p), whole(q));
}

std::vector<SecretTokenRange> secretTokenRanges(std::string_view text) {
    return secretTokenRanges(Characters(text));
}

std::vector<std::string> maskSecretTokens(const std::vector<std::string>& texts,
                                          std::optional<std::string_view> placeholder) {
    Characters joined;
    std::vector<std::size_t> textEnds;  // character offset where each text ends
    for (const std::string& text : texts) {
        joined.append(text);
        textEnds.push_back(joined.size());
    }
    const std::vector<SecretTokenRange> ranges = secretTokenRanges(joined);
    if (ranges.empty()) return texts;

    std::vector<std::string> masked;
    masked.reserve(texts.size());
    std::size_t r = 0;
    std::size_t i = 0;
    for (std::size_t end : textEnds) {
        std::string out;
        for (; i < end; ++i) {
            while (r < ranges.size() && ranges[r].upperBound <= i) ++r;
            const bool inRange = r < ranges.size() && ranges[r].lowerBound <= i;
            if (!inRange) {
                out.append(joined.bytes(i, i + 1));
            } else if (!placeholder) {
                out.push_back(' ');
            } else if (i == ranges[r].lowerBound) {
                out.append(*placeholder);
            }
        }
        masked.push_back(std::move(out));
    }
    return masked;
}

}  // namespace zorel
