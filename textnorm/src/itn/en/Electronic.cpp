#include "textnorm/src/itn/en/Electronic.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::string_view kStopWords[] = {
    "or",   "an",   "is",    "in",    "on",     "at",    "to",   "of",   "by",   "as",  "it",   "be",
    "do",   "and",  "the",   "for",   "but",    "not",   "are",  "was",  "has",  "had", "did",  "may",
    "can",  "with", "from",  "this",  "that",   "were",  "been", "have", "does", "will", "would",
    "could", "might", "shall", "should",
};

struct Prefix {
  std::string_view spoken;
  std::string_view written;
};
constexpr Prefix kWebPrefixes[] = {
    {"h t t p s colon slash slash ", "https://"},
    {"h t t p colon slash slash ", "http://"},
    {"https colon slash slash ", "https://"},
    {"http colon slash slash ", "http://"},
    {"w w w dot ", "www."},
    {"w w w. ", "www."},
    {"w w w . ", "www."},
};

bool is_stop_word(std::string_view lowered) {
  if (lowered.size() < 2) return false;
  for (std::string_view w : kStopWords) {
    if (w == lowered) return true;
  }
  return false;
}

std::optional<std::string_view> symbol_of(std::string_view lowered) {
  if (lowered == "dot") return ".";
  if (lowered == "dash" || lowered == "hyphen") return "-";
  if (lowered == "slash") return "/";
  if (lowered == "colon") return ":";
  return std::nullopt;
}

// The digit of a converter digit word ("o" is not one here).
std::optional<char> converter_digit(std::string_view lowered) {
  if (lowered == "o") return std::nullopt;
  return itn_en_digit_word_value(lowered);
}

bool all_ascii_letters(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!en::is_ascii_letter(c)) return false;
  }
  return true;
}

// A word of two or more ASCII letters that is written as it stands.
bool is_plain_word(std::string_view word, std::string_view lowered) {
  return word.size() >= 2 && all_ascii_letters(word) && !is_stop_word(lowered) && !symbol_of(lowered) &&
         !converter_digit(lowered);
}

char ascii_to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The name part of a spoken e-mail address. Two ordinary words side by side
// are not one name ("my email is john"): nothing, so that a shorter span
// holding only the name is taken instead.
std::optional<std::string> email_name(std::string_view spoken) {
  std::vector<std::string_view> words = en::split_words(spoken);
  bool last_ordinary = false;
  for (std::string_view word : words) {
    std::string lowered = ascii_lower(word);
    bool ordinary = word.size() >= 2 && !itn_en_digit_word_value(lowered) && !symbol_of(lowered) &&
                    lowered != "underscore";
    if (ordinary && last_ordinary) return std::nullopt;
    last_ordinary = ordinary;
  }
  std::string out;
  bool after_dotted_word = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::string lowered = ascii_lower(word);
    std::string piece;
    bool symbol = true;
    if (auto digit = itn_en_digit_word_value(lowered)) {
      piece = std::string(1, *digit);
      symbol = false;
    } else if (lowered == "dash" || lowered == "hyphen") {
      piece = "-";
    } else if (lowered == "underscore") {
      piece = "_";
    } else if (lowered == "dot") {
      piece = i == 0 ? std::string(word) + " " : ".";
    } else {
      piece = std::string(word);
      symbol = false;
    }
    if (after_dotted_word && !symbol) out.push_back(' ');
    out += piece;
    after_dotted_word = !symbol && en::char_count(word) >= 2 && en::contains(word, ".") &&
                        !itn_en_digit_word_value(lowered);
  }
  return out;
}

}  // namespace

std::string itn_en_electronic_convert(std::string_view text) {
  std::vector<std::string_view> words = en::split_words(text);
  std::string out;
  std::size_t i = 0;
  // Two ordinary words never stand side by side in an address: the second
  // one ends it ("example dot com thanks").
  bool last_plain = false;
  for (; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::string lowered = lower_full(word);
    if (is_stop_word(lowered)) break;
    if (auto symbol = symbol_of(lowered)) {
      out += *symbol;
      last_plain = false;
      continue;
    }
    std::optional<char> single;
    if (word.size() == 1 && (en::is_ascii_letter(word[0]) || en::is_ascii_digit(word[0]))) {
      single = word[0];
    } else if (auto digit = converter_digit(lowered)) {
      single = *digit;
    }
    if (single) {
      // A spelled letter before a word joins it: "e mail" -> "email".
      if (en::is_ascii_letter(*single) && i + 1 < words.size() &&
          is_plain_word(words[i + 1], lower_full(words[i + 1]))) {
        out.push_back(ascii_to_lower(*single));
        out += words[i + 1];
        ++i;
        last_plain = true;
      } else {
        out.push_back(*single);
        last_plain = false;
      }
      continue;
    }
    if (word.size() >= 2 && all_ascii_letters(word)) {
      if (last_plain) break;
      out += word;
      last_plain = true;
      continue;
    }
    break;
  }
  if (i < words.size()) {
    if (!out.empty()) out.push_back(' ');
    out += en::join_words(words, i);
  }
  return out;
}

std::optional<std::string> itn_en_electronic_tag(std::string_view span) {
  const std::string_view trimmed = en::trim(span);
  if (en::is_ascii(trimmed)) {
    thread_local en::PrefixMissMemo no_marker;
    if (no_marker.covers(trimmed)) return std::nullopt;
    if (!en::ascii_istarts_with(trimmed, "h t t p") && !en::ascii_istarts_with(trimmed, "http") &&
        !en::ascii_istarts_with(trimmed, "w w w") && !en::LowerAscii(trimmed).contains(" dot ")) {
      no_marker.remember(trimmed);
      return std::nullopt;
    }
  }
  const std::string probe = lower_full(trimmed);

  if (std::size_t at = probe.find(" at "); at != std::string::npos &&
                                          en::contains(std::string_view(probe).substr(at + 4), " dot ")) {
    std::size_t cut = en::ascii_ifind(trimmed, " at ");
    if (cut != std::string_view::npos) {
      if (auto name = email_name(trimmed.substr(0, cut))) {
        return *name + "@" + itn_en_electronic_convert(trimmed.substr(cut + 4));
      }
    }
  }
  for (const Prefix& prefix : kWebPrefixes) {
    if (probe.size() >= prefix.spoken.size() && probe.starts_with(prefix.spoken) &&
        trimmed.size() >= prefix.spoken.size()) {
      return std::string(prefix.written) + itn_en_electronic_convert(trimmed.substr(prefix.spoken.size()));
    }
  }
  if (en::contains(probe, " dot ")) {
    std::string converted = itn_en_electronic_convert(trimmed);
    if (en::contains(converted, ".")) return converted;
  }
  return std::nullopt;
}

}  // namespace txnorm
