#include "processing/TranscriptCleanup.h"

#include <array>
#include <vector>

#include "text/Regex.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

const text::Regex& fillerPattern() {
  static const text::Regex re(
      "(?i)(?<![\\p{L}\\p{N}_])(?<![\\p{L}\\p{N}]-)(?:u+h+\\s*[- ]\\s*u+h+|m+\\s*[- ]\\s*h+m+|m+h+m+|u+h+m+|u+h+|u+m+|"
      "a+h+|h+m+|m{3,})(?![\\p{L}\\p{N}_])(?!-[\\p{L}\\p{N}])");
  return re;
}

struct SpacingRule {
  text::Regex pattern;
  const char* replacement;
};

const std::array<SpacingRule, 6>& spacingRules() {
  static const std::array<SpacingRule, 6> rules{{
      {text::Regex("[,;:]\\s*([.!?])"), "$1"},        // clause mark before a sentence end
      {text::Regex("([.!?])\\s*[,;:]"), "$1"},        // clause mark after a sentence end
      {text::Regex("([,.;:!?])\\s+\\1"), "$1"},       // doubled mark
      {text::Regex("[^\\S\\n]+([,.;:!?])"), "$1"},    // space before a mark
      {text::Regex("[^\\S\\n]{2,}"), " "},            // run of horizontal space
      {text::Regex("[^\\S\\n]*\\n[^\\S\\n]*"), "\n"},  // space around a line break
  }};
  return rules;
}

const text::Regex& leadingMarks() {
  static const text::Regex re("^[,.;:!?]+\\s*");
  return re;
}

const text::Regex& trailingClauseMark() {
  static const text::Regex re("[,;:]\\s*$");
  return re;
}

// Whether the text before a match ends a sentence or a line.
bool endsSentenceOrLine(std::string_view before) {
  auto chars = text::graphemes(before);
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    const char32_t c = text::firstScalar(*it);
    if (text::isWhiteSpace(c) && !text::isLineBreak(c)) continue;
    if (text::isLineBreak(c)) return true;
    return *it == "." || *it == "!" || *it == "?";
  }
  return true;
}

bool isSkippedInStretch(std::string_view ch) {
  return text::isWhiteSpace(ch) || ch == "," || ch == ";" || ch == ":" || ch == "." || ch == "!" || ch == "?";
}

std::string capitalizeWord(std::string_view word) {
  auto chars = text::graphemes(word);
  if (chars.empty() || !text::isLowercase(chars.front())) return std::string(word);
  for (std::size_t k = 1; k < chars.size(); ++k)
    if (text::isUppercase(chars[k]) && text::isLetter(chars[k])) return std::string(word);
  return text::uppercased(chars.front()) + std::string(word.substr(chars.front().size()));
}

// Replaces every filler by one space and re-capitalises the words that open a
// sentence after a capitalised filler. Case mapping cannot change where the
// (case-insensitive) filler pattern matches, so the matches found on the input
// are the matches of the re-capitalised text.
std::string replaceFillers(std::string_view s, const std::vector<text::RegexMatch>& matches) {
  struct WordStart {
    std::size_t at, stretchEnd;
  };
  std::vector<WordStart> starts;
  bool forced = false;
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const auto& m = matches[k];
    bool counts = forced;
    forced = false;
    if (!counts) {
      auto first = text::graphemes(s.substr(m.start, m.end - m.start));
      counts = !first.empty() && text::isUppercase(first.front()) && endsSentenceOrLine(s.substr(0, m.start));
    }
    if (!counts) continue;
    const std::size_t stretchEnd = k + 1 < matches.size() ? matches[k + 1].start : s.size();
    const std::string_view stretch = s.substr(m.end, stretchEnd - m.end);
    bool found = false;
    for (std::string_view ch : text::graphemes(stretch)) {
      if (isSkippedInStretch(ch)) continue;
      starts.push_back(WordStart{static_cast<std::size_t>(ch.data() - s.data()), stretchEnd});
      found = true;
      break;
    }
    if (!found) forced = true;
  }
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0, mi = 0, wi = 0;
  while (pos < s.size()) {
    while (wi < starts.size() && starts[wi].at < pos) ++wi;
    const std::size_t matchAt = mi < matches.size() ? matches[mi].start : std::string_view::npos;
    if (wi < starts.size() && starts[wi].at < matchAt) {
      const WordStart& w = starts[wi++];
      out.append(s.substr(pos, w.at - pos));
      std::size_t wordEnd = w.at;
      for (std::string_view ch : text::graphemes(s.substr(w.at, w.stretchEnd - w.at))) {
        if (text::isWhiteSpace(ch)) break;
        wordEnd += ch.size();
      }
      out += capitalizeWord(s.substr(w.at, wordEnd - w.at));
      pos = wordEnd;
    } else if (matchAt != std::string_view::npos) {
      out.append(s.substr(pos, matchAt - pos));
      out += ' ';
      pos = matches[mi++].end;
    } else {
      out.append(s.substr(pos));
      break;
    }
  }
  return out;
}

}  // namespace

std::string TranscriptCleanup::removeFillers(std::string_view input) {
  if (input.empty()) return std::string(input);
  const auto matches = fillerPattern().allMatches(input);
  if (matches.empty()) return std::string(input);
  icu::UnicodeString u = text::toUnicode(replaceFillers(input, matches));
  for (const auto& rule : spacingRules()) u = rule.pattern.replaceAll(u, text::toUnicode(rule.replacement));
  std::string s(text::trimWhiteSpace(text::toUtf8(u)));
  s = leadingMarks().replaceAll(s, "");
  s = trailingClauseMark().replaceAll(s, "");
  return std::string(text::trimWhiteSpace(s));
}

std::string lowercasedJoinedContext(const std::optional<std::string>& first, const std::optional<std::string>& second) {
  std::string out;
  bool any = false;
  for (const auto* part : {&first, &second}) {
    if (!*part) continue;
    if (any) out += ' ';
    out += text::lowercased(**part);
    any = true;
  }
  return out;
}

bool mentionsMessagingApp(std::string_view lowercasedText) {
  static constexpr std::array<std::string_view, 16> kKeywords{
      "slack", "teams", "zoom", "mattermost", "intercom", "zendesk", "crisp", "front",
      "missive", "basecamp", "linear", "clickup", "jira", "loom", "ringcentral", "zoho"};
  for (std::string_view k : kKeywords)
    if (lowercasedText.find(k) != std::string_view::npos) return true;
  return false;
}

}  // namespace zorel
