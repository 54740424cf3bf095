#include "processing/VoiceCommandParser.h"

#include <unicode/uregex.h>

#include "text/Unicode.h"

namespace zorel {
namespace {

constexpr uint32_t kCaseless = UREGEX_CASE_INSENSITIVE;

const text::Regex& commandPattern() {
  static const text::Regex re(
      R"re((?:^|([,;:\n]|\.(?=\s)))\s*((?:press|hit)\s+(?:enter|return)|paste\s+(?:my\s+)?clipboard)[.!]?\s*$)re",
      kCaseless);
  return re;
}

const text::Regex& sentenceEndPattern() {
  static const text::Regex re(R"re((?<!\b(?:dr|mr|mrs|ms|mt|st|vs|jr|sr|prof|etc|\p{L}))[.?!…](?=\s))re",
                              kCaseless);
  return re;
}

const text::Regex& negativeClausePattern() {
  static const text::Regex re(
      R"re(^(?:(?:please|just|you|so|and|but|really)\s+)*(?:don['’]?t|do\s+not|never|must\s+not|mustn['’]?t|should\s+not|shouldn['’]?t|(?:under|in)\s+no\s+circumstances?|on\s+no\s+account|in\s+no\s+(?:case|way)|by\s+no\s+means|at\s+no\s+(?:time|point)|not\s+(?:ever|under\s+any\s+circumstances))(?:\s+(?:ever|again|at\s+all|under\s+any\s+circumstances))*[\s\p{P}]*$)re",
      kCaseless);
  return re;
}

const text::Regex& conditionClausePattern() {
  static const text::Regex re(
      R"re(^(?:(?:and|but|or|so|then|okay|ok|oh|well|now|just|only|even)\s+)*(?:if|unless|whenever|whether|until|till|once|after|before|as\s+soon\s+as|in\s+case|when(?!['’]s\b|\s+(?-i:is|are|was|were|do|does|did|will|would|can|could|should|shall|has|have|had)\b)|(?:in\s+order\s+)?to\s+(?!(?:you|me|him|her|them|us|all|everyone|everybody|the|a|an)\b)\w+)\b)re",
      kCaseless);
  return re;
}

const text::Regex& negationTailPattern() {
  static const text::Regex re(
      R"re(\b(?:don['’]?t|doesn['’]?t|didn['’]?t|(?:do|does|did)\s+not|never|(?:under|in)\s+no\s+circumstances?|on\s+no\s+account|in\s+no\s+(?:case|way)|by\s+no\s+means|at\s+no\s+(?:time|point)|no|without|avoid|shouldn['’]?t|should\s+not|mustn['’]?t|must\s+not|can['’]?t|cannot|can\s+not|won['’]?t|will\s+not)(?:\s+(?:ever|again|at\s+all|under\s+any\s+circumstances))*[\s\p{P}]*$)re",
      kCaseless);
  return re;
}

const text::Regex& independentClausePattern() {
  static const text::Regex re(
      R"re(^(?:(?:and|but|or|so|then|okay|ok|oh|well|also|actually|anyway|yeah|yes|no)\s+)*(?:(?:i|we|he|she|they|it|that|there)(?:['’](?:m|s|re|ll|ve|d))?|let['’]s|let\s+me|(?:can|could|would|will|do|does|did|are|is|was|were|have|has|should|shall)\s+(?:you|we|i|it|they|he|she|someone|anyone|anybody)|what|where|who|why|how|which|when(?=\s+(?-i:is|are|was|were|do|does|did|will|would|can|could|should|shall|has|have|had)\b)|thanks|thank\s+you|cheers)\b)re",
      kCaseless);
  return re;
}

const text::Regex& purposePrefixPattern() {
  static const text::Regex re(
      R"re(^\s*(?:in\s+order\s+)?to\s+(?:continue|proceed|finish|complete|submit|send|paste|use|confirm|dismiss|close|open|advance|select|save)\b)re",
      kCaseless);
  return re;
}

std::string_view trimBlanksAndTabs(std::string_view s) { return text::trimAscii(s, " \t"); }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

const text::Regex& VoiceCommandParser::clauseSeparatorPattern() {
  static const text::Regex re(R"re([,;\n—]|(?<!\d):|:(?!\d))re");
  return re;
}

const text::Regex& VoiceCommandParser::quotedColonPattern() {
  static const text::Regex re(
      R"re(\b(?:says?|said|reads?|displays?|displayed|shows|showed|asks|asked|tell|tells|told)(?:\s+(?:me|him|her|them|us|you))?\s*:)re",
      kCaseless);
  return re;
}

const text::Regex& VoiceCommandParser::quotedClausePattern() {
  static const text::Regex re(
      R"re(^(?!(?:just\s+)?(?:like|as)\s+(?:i|we|you)\s+(?:said|say|mentioned)\b).*\b(?:says?|said|saying|reads?|reading|displays?|displayed|displaying|shows|showed|showing|shown|tell\s+you|tells|told|asks|asked|quoted|quoting|for\s+example|such\s+as|means|(?:the|this|that|these|those|following)\s+(?:words?|phrase|command|instructions?))(?:\s+(?:to\s+)?(?:me|him|her|them|us|you|here|there))?[\s\p{P}]*$)re",
      kCaseless);
  return re;
}

std::vector<std::string> VoiceCommandParser::sentenceClauses(std::string_view text) {
  const std::string cut = clauseSeparatorPattern().replaceAll(text, "\n");
  std::vector<std::string> clauses;
  std::size_t start = 0;
  while (start <= cut.size()) {
    std::size_t end = cut.find('\n', start);
    if (end == std::string::npos) end = cut.size();
    std::string_view piece = trimBlanksAndTabs(std::string_view(cut).substr(start, end - start));
    if (!piece.empty()) clauses.emplace_back(piece);
    start = end + 1;
  }
  return clauses;
}

bool VoiceCommandParser::isCommandSuppressed(std::string_view trimmed) {
  std::string leadIn(trimmed);
  std::string separator;
  while (auto m = commandPattern().firstMatch(leadIn)) {
    separator = std::string(m->group(leadIn, 1));
    leadIn.resize(m->start);
  }
  if (quotedColonPattern().find(leadIn + separator)) return true;
  if (purposePrefixPattern().find(leadIn)) return true;
  std::string_view lastSentence = leadIn;
  auto ends = sentenceEndPattern().allMatches(leadIn);
  if (!ends.empty()) lastSentence = std::string_view(leadIn).substr(ends.back().end);
  const auto clauses = sentenceClauses(lastSentence);
  if (clauses.empty()) return false;
  for (const auto& clause : clauses)
    if (quotedClausePattern().find(clause) || negativeClausePattern().find(clause)) return true;
  for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) {
    if (negationTailPattern().find(*it)) return true;
    if (conditionClausePattern().find(*it)) return true;
    if (independentClausePattern().find(*it)) return false;
  }
  return false;
}

VoiceCommandParser::ParseResult VoiceCommandParser::parse(std::string_view input, bool pressEnterEnabled,
                                                          bool pasteClipboardEnabled) {
  std::string current(text::trimWhiteSpace(input));
  if (isCommandSuppressed(current)) return ParseResult{current, false, 0};
  bool pressEnter = false;
  int placeholders = 0;
  while (auto m = commandPattern().firstMatch(current)) {
    const bool isPaste = text::lowercased(m->group(current, 2)).starts_with("paste");
    if ((!isPaste && !pressEnterEnabled) || (isPaste && !pasteClipboardEnabled)) break;
    if (!isPaste && pressEnter) break;  // a second press-Enter stays in the text
    const bool keepPeriod = m->group(current, 1) == ".";
    std::string rest = current.substr(0, m->start);
    if (keepPeriod) rest += '.';
    current = std::string(text::trimWhiteSpace(rest));
    if (isPaste) ++placeholders;
    else pressEnter = true;
  }
  std::string out = current;
  for (int k = 0; k < placeholders; ++k) {
    if (!out.empty()) out += ' ';
    out += kClipboardPlaceholder;
  }
  return ParseResult{std::move(out), pressEnter, placeholders};
}

VoiceCommandParser::ResolvedPlaceholder VoiceCommandParser::resolveClipboardPlaceholder(
    std::string_view input, const std::optional<std::string>& clipboardText) {
  std::string s(input);
  if (s.find(kClipboardPlaceholder) == std::string::npos) return ResolvedPlaceholder{std::move(s), false};
  if (clipboardText && !clipboardText->empty()) {
    replaceAll(s, kClipboardPlaceholder, *clipboardText);
    return ResolvedPlaceholder{std::move(s), false};
  }
  replaceAll(s, std::string(" ") + std::string(kClipboardPlaceholder), "");
  replaceAll(s, kClipboardPlaceholder, "");
  return ResolvedPlaceholder{std::string(trimBlanksAndTabs(s)), true};
}

}  // namespace zorel
