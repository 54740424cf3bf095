#include "quickactions/QuickActionTriggerMatcher.h"

#include <algorithm>

#include "quickactions/QuickActionURLBuilder.h"
#include "text/Unicode.h"

namespace zorel::QuickActionTriggerMatcher {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The byte length of the first `count` characters of s when each, lower-cased,
// is the filler's character; none otherwise. Comparing character by character
// keeps a case mapping that changes length ("İ" → "i̇") from shifting the cut.
std::optional<std::size_t> fillerPrefix(std::string_view s, std::string_view filler) {
  // Plain ASCII up to and including the byte after the filler: one byte is
  // one character (nothing can combine with the filler's last one).
  const std::size_t probe = std::min(s.size(), filler.size() + 1);
  if (isAscii(s.substr(0, probe))) {
    if (s.size() < filler.size()) return std::nullopt;
    for (std::size_t i = 0; i < filler.size(); ++i)
      if (lowerAscii(s[i]) != filler[i]) return std::nullopt;
    return filler.size();
  }
  const auto chars = text::graphemes(s);
  if (chars.size() < filler.size()) return std::nullopt;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < filler.size(); ++i) {
    if (text::lowercased(chars[i]) != filler.substr(i, 1)) return std::nullopt;
    bytes += chars[i].size();
  }
  return bytes;
}

std::size_t characterCount(std::string_view s) {
  if (!isAscii(s)) return text::graphemeCount(s);
  std::size_t n = s.size();
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '\r' && s[i + 1] == '\n') --n;
  return n;
}

std::string linkOf(const QuickActionAction& action) {
  if (const auto* open = action.as<QuickActionAction::OpenURL>()) return open->url;
  return std::string();
}

}  // namespace

std::string stripLeadIn(std::string_view input) {
  std::string_view current = text::trimHorizontalSpace(input);
  while (true) {
    std::optional<std::size_t> cut;
    for (std::string_view filler : kLeadInFillers) {
      if ((cut = fillerPrefix(current, filler))) break;
    }
    if (!cut) return std::string(current);
    current = text::trimHorizontalSpace(current.substr(*cut));
  }
}

std::string normalize(std::string_view word) {
  if (isAscii(word)) {
    std::string out;
    for (char c : word)
      if (isAsciiAlnum(c)) out += lowerAscii(c);
    return out;
  }
  const std::string lower = text::lowercased(word);
  std::string out;
  for (std::string_view ch : text::graphemes(lower))
    if (text::isLetterOrNumber(ch)) out.append(ch);
  return out;
}

std::vector<Unit> units(std::string_view s) {
  std::vector<Unit> out;
  std::size_t at = 0;
  std::optional<std::size_t> wordStart;
  const auto close = [&](std::size_t end) {
    if (!wordStart) return;
    std::string n = normalize(s.substr(*wordStart, end - *wordStart));
    if (!n.empty()) out.push_back({std::move(n), end});
    wordStart.reset();
  };
  const auto step = [&](std::string_view ch) {
    if (text::isWhiteSpace(ch)) {
      close(at);
    } else if (!wordStart) {
      wordStart = at;
    }
    at += ch.size();
  };
  if (isAscii(s)) {
    // Every ASCII byte is a character of its own (CR LF is one, but both are
    // white space, so the words come out the same).
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c == ' ' || (c >= '\t' && c <= '\r')) {
        close(at);
      } else if (!wordStart) {
        wordStart = at;
      }
      ++at;
    }
  } else {
    for (std::string_view ch : text::graphemes(s)) step(ch);
  }
  close(at);
  return out;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  for (auto& u : units(s)) out.push_back(std::move(u.text));
  return out;
}

std::string joinedTrigger(std::string_view phrase) {
  if (isAscii(phrase)) return normalize(phrase);  // white space is no letter: dropped alike
  std::string out;
  for (const auto& w : words(phrase)) out += w;
  return out;
}

std::optional<Match> prefixMatch(std::string_view joined, const std::vector<Unit>& us, std::string_view s) {
  if (joined.empty()) return std::nullopt;
  std::string accumulated;
  for (const auto& u : us) {
    accumulated += u.text;
    if (accumulated == joined) return Match{characterCount(s.substr(0, u.end)), std::string(s.substr(u.end))};
    if (!joined.starts_with(accumulated)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ActionMatch> match(std::string_view s, const std::vector<QuickAction>& actions) {
  const auto us = units(s);
  if (us.empty()) return std::nullopt;
  const QuickAction* best = nullptr;
  Match bestMatch;
  for (const auto& action : actions) {
    if (!action.isEnabled) continue;
    auto m = prefixMatch(joinedTrigger(action.trigger.prefix), us, s);
    if (!m) continue;
    // Checked after the phrase (both are pure): parsing every custom link of
    // every dictation would cost more than all the matching.
    if (action.isUserDefined) {
      const auto link = linkOf(action.action);
      if (link.empty() || !QuickActionURLBuilder::plan(link, "1")) continue;
    }
    const bool replaces = !best || m->matchedLength > bestMatch.matchedLength ||
                          (m->matchedLength == bestMatch.matchedLength && action.isUserDefined && !best->isUserDefined);
    if (replaces) {
      best = &action;
      bestMatch = std::move(*m);
    }
  }
  if (!best) return std::nullopt;
  return ActionMatch{*best, std::move(bestMatch)};
}

}  // namespace zorel::QuickActionTriggerMatcher
