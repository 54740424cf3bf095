#include "processing/DictionaryPostProcessor.h"

#include <algorithm>

#include "dictionary/TokenHeuristics.h"
#include "processing/CorrectionDebugLog.h"
#include "processing/internal/NumberWords.h"
#include "runtime/Runtime.h"
#include "text/Unicode.h"
#include "transcription/records/AcousticVocabularySnapshot.h"

namespace zorel {
namespace {

constexpr std::string_view kLogSource = "DictionaryPostProcessor";

// Development diagnostics; they name user words (see CorrectionDebugLog).
void debugLine(const std::function<std::string()>& make) { CorrectionDebugLog::compose(kLogSource, make); }

// Lookup keys: lower-cased, then composed (NFC), so that canonically
// equivalent spellings meet.
std::string foldKey(std::string_view s) {
  std::string lower = text::lowercased(s);
  for (unsigned char c : lower)
    if (c >= 0x80) return text::nfc(lower);
  return lower;
}

struct Token {
  std::string_view text;
  bool isWord = false;
};

bool isWordCharacter(std::string_view ch) { return text::isLetterOrNumber(ch) || ch == "'" || ch == "-"; }

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  tokens.reserve(s.size() / 5 + 1);
  std::size_t start = 0;
  bool inWord = false, any = false;
  for (std::string_view ch : text::graphemes(s)) {
    const std::size_t at = static_cast<std::size_t>(ch.data() - s.data());
    const bool word = isWordCharacter(ch);
    if (any && word != inWord) {
      tokens.push_back(Token{s.substr(start, at - start), inWord});
      start = at;
    }
    inWord = word;
    any = true;
  }
  if (any) tokens.push_back(Token{s.substr(start), inWord});
  return tokens;
}

bool hasLineBreak(std::string_view s) {
  for (char32_t c : text::scalarsOf(s))
    if (text::isLineBreak(c)) return true;
  return false;
}

bool isWhiteSpaceOnly(std::string_view s) {
  for (char32_t c : text::scalarsOf(s))
    if (!text::isWhiteSpace(c)) return false;
  return !s.empty();
}

// A separator ends a sentence: a line break, or white space after its last
// sentence mark.
bool endsSentence(std::string_view separator) {
  if (hasLineBreak(separator)) return true;
  const auto chars = text::graphemes(separator);
  std::optional<std::size_t> lastMark;
  for (std::size_t k = 0; k < chars.size(); ++k)
    if (chars[k] == "." || chars[k] == "!" || chars[k] == "?" || chars[k] == "\u2026") lastMark = k;
  if (!lastMark) return false;
  for (std::size_t k = *lastMark + 1; k < chars.size(); ++k)
    if (text::isWhiteSpace(chars[k])) return true;
  return false;
}

bool isSentenceStart(const std::vector<Token>& tokens, std::size_t i) {
  if (i == 0) return true;
  if (i == 1 && !tokens[0].isWord) return true;
  return !tokens[i - 1].isWord && endsSentence(tokens[i - 1].text);
}

bool isPlainLowercaseWord(std::string_view s) {
  bool letter = false;
  for (std::string_view ch : text::graphemes(s)) {
    if (ch == " " || ch == "'" || ch == "\u2019" || ch == "-") continue;
    if (!text::isLetter(ch) || !text::isLowercase(ch)) return false;
    letter = true;
  }
  return letter;
}

std::string matchCase(std::string_view original, const std::string& replacement, bool sentenceStart) {
  if (!sentenceStart) return replacement;
  const auto originalChars = text::graphemes(original);
  if (originalChars.empty() || !text::isUppercase(originalChars.front())) return replacement;
  std::string_view firstWord = replacement;
  for (std::string_view ch : text::graphemes(replacement))
    if (text::isWhiteSpace(ch)) {
      firstWord = std::string_view(replacement).substr(0, static_cast<std::size_t>(ch.data() - replacement.data()));
      break;
    }
  if (!isPlainLowercaseWord(firstWord)) return replacement;
  const auto chars = text::graphemes(replacement);
  return text::uppercased(chars.front()) + replacement.substr(chars.front().size());
}

std::string lettersAndDigits(std::string_view s) {
  std::string out;
  for (std::string_view ch : text::graphemes(s))
    if (text::isLetterOrNumber(ch)) out += ch;
  return out;
}

bool isCorroborated(std::string_view word, const std::optional<DictionaryPostProcessor::TermSet>& contextTerms,
                    bool prefixEvidence) {
  if (!contextTerms || contextTerms->empty()) return false;
  const std::string lower = foldKey(word);
  if (contextTerms->count(lower)) return true;
  if (!prefixEvidence) return false;
  const std::string reduced = lettersAndDigits(lower);
  if (text::graphemeCount(reduced) < 4) return false;
  for (const auto& term : *contextTerms) {
    const std::string t = lettersAndDigits(term);
    if (text::graphemeCount(t) < 4) continue;
    if (reduced.starts_with(t) || t.starts_with(reduced)) return true;
  }
  return false;
}

struct SharedState {
  std::shared_ptr<PostProcessingDictionary> dictionary;
  std::function<bool()> isEnabled;
};

SharedState& sharedState() {
  static SharedState state;
  return state;
}

// Forwards to whatever dictionary the shared instance was last pointed at.
class SharedDictionary final : public PostProcessingDictionary {
 public:
  PromptSnapshot promptSnapshot() override {
    auto d = sharedState().dictionary;
    return d ? d->promptSnapshot() : PromptSnapshot{};
  }
  bool isBlocked(std::string_view original, std::string_view corrected) override {
    auto d = sharedState().dictionary;
    return d && d->isBlocked(original, corrected);
  }
  std::vector<std::string> activeBlockedCorrectedWords() override {
    auto d = sharedState().dictionary;
    return d ? d->activeBlockedCorrectedWords() : std::vector<std::string>{};
  }
};

}  // namespace

DictionaryPostProcessor& DictionaryPostProcessor::shared() {
  static auto* instance = new DictionaryPostProcessor(
      std::make_shared<SharedDictionary>(),
      [] {
        auto& f = sharedState().isEnabled;
        return !f || f();
      },
      platform::NotificationCenter::defaultCenter());
  return *instance;
}

void DictionaryPostProcessor::configureShared(std::shared_ptr<PostProcessingDictionary> dictionary,
                                              std::function<bool()> isEnabled) {
  sharedState().dictionary = std::move(dictionary);
  sharedState().isEnabled = std::move(isEnabled);
  shared().invalidateCache();
}

DictionaryPostProcessor::DictionaryPostProcessor(std::shared_ptr<PostProcessingDictionary> dictionary,
                                                 std::function<bool()> isEnabled, platform::NotificationCenter& center)
    : dictionary_(std::move(dictionary)), isEnabled_(std::move(isEnabled)) {
  // The handler may run after this instance is gone: it holds only a flag.
  auto alive = std::make_shared<DictionaryPostProcessor*>(this);
  aliveFlag_ = alive;
  std::weak_ptr<DictionaryPostProcessor*> weak = alive;
  notificationObserver_ = center.observe(std::string(platform::notification_names::kDictionaryDidChange), nullptr,
                                         platform::NotificationCenter::Delivery::mainActor,
                                         [weak](const platform::Notification&) {
                                           runtime::mainExecutor()->post([weak] {
                                             if (auto self = weak.lock()) (*self)->invalidateCache();
                                           });
                                         });
}

DictionaryPostProcessor::DictionaryPostProcessor(DictionaryProcessingSnapshot snapshot)
    : injectedSnapshot_(std::move(snapshot)) {}

void DictionaryPostProcessor::invalidateCache() {
  cachedDictionaryWords_.reset();
  cachedOriginAliasesByEntryId_.clear();
  exactMatchLookup_.clear();
  originalWordLookup_.clear();
  originalWordOrder_.clear();
  phraseAliasLookup_.clear();
  longestPhraseAliasWordCount_ = 0;
  cachedProtectedTerms_.reset();
}

void DictionaryPostProcessor::loadDictionary() {
  if (cachedDictionaryWords_) return;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::vector<std::string>> aliases;
  if (injectedSnapshot_) {
    for (const auto& e : injectedSnapshot_->entries) {
      entries.push_back(Entry{e.id, e.word, e.source == "auto" ? Source::automatic : Source::manual});
      std::vector<std::string> lower;
      for (const auto& a : e.aliases) lower.push_back(text::lowercased(a));
      aliases[e.id] = std::move(lower);
    }
  } else if (dictionary_) {
    auto snapshot = dictionary_->promptSnapshot();
    for (const auto& e : snapshot.entries) entries.push_back(Entry{e.id, e.word, e.source()});
    for (auto& [id, list] : snapshot.originAliasesByEntryId) aliases[id] = std::move(list);
  }
  cachedDictionaryWords_ = std::move(entries);
  cachedOriginAliasesByEntryId_ = std::move(aliases);
  exactMatchLookup_.clear();
  exactMatchLookup_.reserve(cachedDictionaryWords_->size());
  for (const Entry& e : *cachedDictionaryWords_) exactMatchLookup_[foldKey(e.word)] = &e;
  originalWordLookup_.clear();
  originalWordOrder_.clear();
  phraseAliasLookup_.clear();
  longestPhraseAliasWordCount_ = 0;
  for (const Entry& e : *cachedDictionaryWords_) {
    auto it = cachedOriginAliasesByEntryId_.find(e.id);
    if (it == cachedOriginAliasesByEntryId_.end()) continue;
    for (const std::string& storedAlias : it->second) {
      if (storedAlias.empty()) continue;
      const std::string alias = text::nfc(storedAlias);
      if (originalWordLookup_.emplace(alias, &e).second) originalWordOrder_.push_back(alias);
      const auto pieces = text::splitAtWhiteSpace(alias);
      if (pieces.size() >= 2) {
        std::string joined;
        for (const auto& p : pieces) joined += (joined.empty() ? "" : " ") + p;
        if (phraseAliasLookup_.emplace(joined, &e).second)
          longestPhraseAliasWordCount_ = std::max(longestPhraseAliasWordCount_, pieces.size());
      }
    }
  }
  if (!cachedDictionaryWords_->empty())
    debugLine([&] {
      return "DictionaryPostProcessor: Loaded " + std::to_string(cachedDictionaryWords_->size()) +
             " dictionary words (" + std::to_string(originalWordLookup_.size()) + " with origin aliases)";
    });
}

bool DictionaryPostProcessor::isBlocked(const std::string& lowerCandidate, const Entry& entry) {
  if (!injectedSnapshot_) return dictionary_ && dictionary_->isBlocked(lowerCandidate, entry.word);
  const auto word = AcousticVocabularySnapshot::normalizedTerm(entry.word);
  if (!word) return false;
  const auto& legacy = injectedSnapshot_->legacyBlockedTerms;
  if (std::find(legacy.begin(), legacy.end(), *word) != legacy.end()) return true;
  return DictionaryProcessingSnapshot::containsBlockedPair(AcousticVocabularySnapshot::normalizedTerm(lowerCandidate),
                                                           *word, injectedSnapshot_->blockedPairs);
}

const DictionaryPostProcessor::Entry* DictionaryPostProcessor::lookupReplacement(
    const std::string& candidate, const std::string& key, const std::optional<TermSet>& contextTerms,
    bool trustManualEntries, bool prefixEvidence, std::vector<SkipRecord>& skipped) {
  if (exactMatchLookup_.count(key)) return nullptr;
  const Entry* entry = nullptr;
  if (auto it = originalWordLookup_.find(key); it != originalWordLookup_.end()) entry = it->second;
  else if (auto p = phraseAliasLookup_.find(key); p != phraseAliasLookup_.end()) entry = p->second;
  if (!entry) return nullptr;
  if (isBlocked(key, *entry)) {
    skipped.push_back(SkipRecord{candidate, entry->word, std::string(kReasonBlocklisted)});
    debugLine([&] { return "DictionaryPostProcessor: Skipping '" + candidate + "' \u2192 '" + entry->word + "' (pair is blocklisted)"; });
    return nullptr;
  }
  const bool exempt = trustManualEntries && entry->source != Source::automatic;
  if (!exempt) {
    bool allCommon = true;
    const auto& common = TokenHeuristics::highFrequencyWords();
    std::size_t start = 0;
    while (start <= key.size()) {
      std::size_t end = key.find(' ', start);
      if (end == std::string::npos) end = key.size();
      if (!common.count(key.substr(start, end - start))) allCommon = false;
      start = end + 1;
    }
    if (allCommon && !isCorroborated(entry->word, contextTerms, prefixEvidence)) {
      skipped.push_back(SkipRecord{candidate, entry->word,
                                   std::string(contextTerms ? kReasonNotOnScreen : kReasonNoEvidence)});
      debugLine([&] {
        return "DictionaryPostProcessor: Skipping '" + candidate + "' \u2192 '" + entry->word +
               "' (high-frequency word without context corroboration)";
      });
      return nullptr;
    }
  }
  debugLine([&] { return "DictionaryPostProcessor: '" + candidate + "' \u2192 '" + entry->word + "' (exact origin alias match)"; });
  return entry;
}

DictionaryPostProcessor::Result DictionaryPostProcessor::apply(std::string_view input,
                                                               const std::optional<TermSet>& skipTerms,
                                                               const std::optional<TermSet>& contextTerms,
                                                               bool trustManualEntries, bool prefixEvidence,
                                                               bool collectCorrections) {
  Result result;
  auto unchanged = [&] {
    result.text = std::string(input);
    return std::move(result);
  };
  if (input.empty()) return unchanged();
  if (!injectedSnapshot_ && isEnabled_ && !isEnabled_()) return unchanged();
  loadDictionary();
  if (cachedDictionaryWords_->empty() || originalWordLookup_.empty()) return unchanged();
  const auto tokens = tokenize(input);
  if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.isWord; })) return unchanged();

  std::string out;
  out.reserve(input.size() + 50);
  if (collectCorrections) result.corrections.reserve(8);
  // Lookup keys of the word tokens, folded once.
  std::vector<std::string> keys(tokens.size());
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].isWord) keys[k] = foldKey(tokens[k].text);
  auto skipped = [&](std::size_t k) { return skipTerms && skipTerms->count(keys[k]) > 0; };
  std::vector<std::size_t> spanEnds;  // token index of each phrase span's last word, shortest first
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& tok = tokens[i];
    if (!tok.isWord) {
      out += tok.text;
      ++i;
      continue;
    }
    if (i > 0 && i + 1 < tokens.size() && tokens[i - 1].text.ends_with("\u27E6") &&
        tokens[i + 1].text.starts_with("\u27E7")) {
      out += tok.text;
      ++i;
      continue;
    }
    if (skipped(i)) {
      out += tok.text;
      ++i;
      continue;
    }
    // Phrase spans from this word, tried longest first.
    spanEnds.clear();
    if (longestPhraseAliasWordCount_ >= 2) {
      std::size_t words = 1;
      for (std::size_t j = i + 2; j < tokens.size(); j += 2) {
        const Token& sep = tokens[j - 1];
        if (sep.isWord || !isWhiteSpaceOnly(sep.text) || hasLineBreak(sep.text) || !tokens[j].isWord) break;
        spanEnds.push_back(j);
        if (++words == longestPhraseAliasWordCount_) break;
      }
    }
    const Entry* entry = nullptr;
    std::size_t last = i;
    for (auto end = spanEnds.rbegin(); end != spanEnds.rend() && !entry; ++end) {
      bool blockedBySkip = false;
      for (std::size_t k = i + 2; k <= *end; k += 2)
        if (skipped(k)) blockedBySkip = true;
      if (blockedBySkip) continue;
      std::string phrase(tok.text), key = keys[i];
      for (std::size_t k = i + 2; k <= *end; k += 2) {
        phrase += ' ';
        phrase += tokens[k].text;
        key += ' ';
        key += keys[k];
      }
      entry = lookupReplacement(phrase, key, contextTerms, trustManualEntries, prefixEvidence, result.skipped);
      if (entry) last = *end;
    }
    if (!entry)
      entry = lookupReplacement(std::string(tok.text), keys[i], contextTerms, trustManualEntries, prefixEvidence,
                                result.skipped);
    if (!entry) {
      out += tok.text;
      ++i;
      continue;
    }
    const std::size_t from = static_cast<std::size_t>(tok.text.data() - input.data());
    const std::size_t to = static_cast<std::size_t>(tokens[last].text.data() - input.data()) + tokens[last].text.size();
    const std::string replacement = matchCase(tok.text, entry->word, isSentenceStart(tokens, i));
    if (collectCorrections)
      result.corrections.push_back(
          Correction{entry->id, entry->source, std::string(input.substr(from, to - from)), replacement});
    out += replacement;
    i = last + 1;
  }
  result.text = std::move(out);
  return result;
}

std::vector<std::string> DictionaryPostProcessor::protectedTerms() {
  loadDictionary();
  if (!cachedProtectedTerms_) {
    std::vector<std::string> words;
    for (const auto& e : *cachedDictionaryWords_) words.push_back(e.word);
    cachedProtectedTerms_ = mergeProtectedTerms(words, originalWordOrder_);
  }
  return *cachedProtectedTerms_;
}

std::vector<std::string> DictionaryPostProcessor::mergeProtectedTerms(const std::vector<std::string>& words,
                                                                      const std::vector<std::string>& aliases) {
  std::vector<std::string> out = words;
  for (const auto& alias : aliases) {
    std::vector<std::string> pieces;
    std::string current;
    const std::string lower = text::lowercased(alias);
    for (std::string_view ch : text::graphemes(lower)) {
      if (text::isLetterOrNumber(ch) || ch == "'") {
        current += ch;
      } else {
        pieces.push_back(std::move(current));
        current.clear();
      }
    }
    pieces.push_back(std::move(current));
    bool anyPiece = false, allNumberWords = true;
    for (auto& p : pieces) {
      const std::string_view t = text::trimAscii(p, "'");
      if (t.empty()) continue;
      anyPiece = true;
      if (!numberwords::isNumberWord(t) && !numberwords::isDigitWord(t)) allNumberWords = false;
    }
    if (anyPiece && allNumberWords) continue;
    out.push_back(alias);
  }
  return out;
}

std::optional<DictionaryPostProcessor::TermSet> DictionaryPostProcessor::normalizedTermSet(
    const std::optional<std::vector<std::string>>& terms) {
  if (!terms || terms->empty()) return std::nullopt;
  TermSet set;
  set.reserve(terms->size() * 2);
  for (const auto& term : *terms) {
    const std::string_view trimmed = text::trimWhiteSpace(term);
    if (trimmed.empty()) continue;
    const std::string lower = foldKey(trimmed);
    set.insert(lower);
    if (lower.starts_with("@") || lower.starts_with("#")) {
      if (lower.size() > 1) set.insert(lower.substr(1));
    } else if (lower.starts_with("u/") || lower.starts_with("r/")) {
      if (lower.size() > 2) set.insert(lower.substr(2));
    }
    for (auto& piece : text::splitAtWhiteSpace(lower)) set.insert(std::move(piece));
  }
  if (set.empty()) return std::nullopt;
  return set;
}

}  // namespace zorel
