// Turns the link of a custom quick action and the words spoken after its
// phrase into what to open: the URL, and where the words go (into the URL,
// onto the clipboard for the user to paste, or nowhere). Also completes a
// typed link, names a link briefly and writes the custom-link editor's
// one-line guidance.
//
//   auto p = QuickActionURLBuilder::plan("duckduckgo.com", "cats & dogs");
//   // p->url == "https://duckduckgo.com?q=cats%20%26%20dogs", p->delivery == Delivery::inURL
//   QuickActionURLBuilder::plan("https://example.com/{text}", "a b")->url;  // https://example.com/a%20b
//
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel::QuickActionURLBuilder {

enum class Delivery {
  none,       // open the URL as it is; the words are not used
  inURL,      // the words are already inside the URL
  clipboard,  // open the URL and put the words on the clipboard to paste
};

struct Plan {
  std::string url;  // absolute, percent-encoded
  Delivery delivery = Delivery::none;
  bool operator==(const Plan&) const = default;
};

// Marks where the words go inside a link.
inline constexpr std::string_view kPlaceholder = "{text}";
// The words the editor guidance describes a link with.
inline constexpr std::string_view kSampleWords = "pay the water bill";

// The words percent-encoded: every byte outside A–Z a–z 0–9 - . _ ~ as %XX
// (upper-case hex) of its UTF-8 form. Text that is not valid UTF-8 comes back
// unencoded.
std::string percentEncoded(std::string_view words);

// None when the link is not usable.
std::optional<Plan> plan(std::string_view link, std::string_view words);
// A typed link made usable: trimmed, a bare host ("example.com", "host:3000")
// completed to https; none for an empty text, inner white space, a web link
// without a host, or a bare word without a dot.
std::optional<std::string> normalizedURL(std::string_view typed);
// A short name for a URL: "example.com/docs/…", "report.pdf",
// "shortcuts://run-shortcut…".
std::string displayName(std::string_view url);
// One line telling the user what saying the phrase will do with the link.
std::string editorGuidance(std::string_view phrase, std::string_view link);

}  // namespace zorel::QuickActionURLBuilder
