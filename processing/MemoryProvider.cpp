#include "processing/MemoryProvider.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "ai/AIPrompts.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

using PromptCorrection = PersonalLexiconEngine::PromptCorrection;

std::string trimmedLower(std::string_view s) { return text::lowercased(text::trimWhiteSpace(s)); }

std::vector<PromptCorrection> manualPairs(const PostProcessingDictionary::PromptSnapshot& snapshot, std::int64_t limit) {
  std::vector<PromptCorrection> pairs;
  if (limit < 1) return pairs;
  std::unordered_set<std::string> seen;
  auto full = [&] { return static_cast<std::int64_t>(pairs.size()) >= limit; };
  for (const auto& entry : snapshot.entries) {
    if (full()) break;
    if (entry.sourceRawValue == "auto") continue;
    const std::string word(text::trimWhiteSpace(entry.word));
    if (word.empty()) continue;
    const std::string lowerWord = text::lowercased(word);
    auto it = snapshot.originAliasesByEntryId.find(entry.id);
    if (it == snapshot.originAliasesByEntryId.end() || it->second.empty()) {
      if (seen.insert("\u2192" + lowerWord).second) pairs.push_back({word, word});
      continue;
    }
    for (const auto& alias : it->second) {
      if (full()) break;
      const std::string form(text::trimWhiteSpace(alias));
      if (form.empty() || text::lowercased(form) == lowerWord) continue;
      if (seen.insert(text::lowercased(form) + "\u2192" + lowerWord).second) pairs.push_back({form, word});
    }
  }
  return pairs;
}

}  // namespace

MemoryProvider& MemoryProvider::shared() {
  static auto* provider = new MemoryProvider(Environment{});
  return *provider;
}

void MemoryProvider::configureShared(Environment environment) { shared().environment_ = std::move(environment); }

MemoryProvider::MemoryProvider(Environment environment) : environment_(std::move(environment)) {}

MemoryProvider::MemoryContext MemoryProvider::memoryContext(std::string_view text,
                                                            const std::optional<TranscriptionContext>& context) {
  const auto key = PersonalLexiconEngine::contextKey(context);
  const bool spellingMemory = !environment_.useSpellingMemoryInPrompt || environment_.useSpellingMemoryInPrompt();
  const auto snapshot =
      environment_.dictionary ? environment_.dictionary->promptSnapshot() : PostProcessingDictionary::PromptSnapshot{};
  const auto manual = manualPairs(snapshot, manualCorrectionLimit);

  std::vector<PromptCorrection> learned;
  if (spellingMemory && environment_.lexicon) learned = environment_.lexicon->promptCorrections(text, key, correctionLimit);

  std::unordered_set<std::string> blockedWords;
  if (environment_.dictionary)
    for (const auto& word : environment_.dictionary->activeBlockedCorrectedWords()) blockedWords.insert(trimmedLower(word));
  std::vector<PromptCorrection> kept;
  for (auto& pair : learned) {
    if (blockedWords.count(trimmedLower(pair.corrected))) continue;
    if (environment_.dictionary && environment_.dictionary->isBlocked(pair.original, pair.corrected)) continue;
    kept.push_back(std::move(pair));
  }

  MemoryContext result;
  const std::size_t correctionCap = static_cast<std::size_t>(std::max<std::int64_t>(0, correctionLimit + manualCorrectionLimit));
  std::unordered_set<std::string> seenPairs;
  const std::array<const std::vector<PromptCorrection>*, 2> lists{&manual, &kept};
  for (const auto* list : lists) {
    for (const auto& pair : *list) {
      if (result.corrections.size() >= correctionCap) break;
      if (seenPairs.insert(text::lowercased(pair.original) + "\u2192" + text::lowercased(pair.corrected)).second)
        result.corrections.push_back(pair);
    }
  }

  std::vector<std::string> memoryTerms;
  if (environment_.vocabularyMemory) {
    const std::optional<std::string> storage = key ? std::optional<std::string>(key->storageKey()) : std::nullopt;
    memoryTerms = environment_.vocabularyMemory->topTerms(storage, longTermLimit, std::nullopt, longTermSources);
  }
  if (!memoryTerms.empty() && !blockedWords.empty())
    std::erase_if(memoryTerms, [&](const std::string& t) { return blockedWords.count(trimmedLower(t)) > 0; });

  std::vector<std::string> names;
  if (context && context->conversation) names = context->conversation->partnerAndRecentNames();
  if (!memoryTerms.empty() && !names.empty()) {
    std::unordered_map<std::string, std::string> byKey;
    for (const auto& name : names) {
      const std::string k = AIPrompts::normalizedTermKey(name);
      if (k.empty() || byKey.count(k)) continue;
      byKey.emplace(k, std::string(text::trimWhiteSpace(name)));
    }
    for (auto& term : memoryTerms)
      if (auto it = byKey.find(AIPrompts::normalizedTermKey(term)); it != byKey.end()) term = it->second;
  }

  if (longTermLimit >= 1) {
    std::unordered_set<std::string> seenTerms;
    auto add = [&](std::string_view term) {
      if (static_cast<std::int64_t>(result.longTermVocabulary.size()) >= longTermLimit) return;
      const std::string trimmed(text::trimWhiteSpace(term));
      if (trimmed.empty() || !seenTerms.insert(text::lowercased(trimmed)).second) return;
      result.longTermVocabulary.push_back(trimmed);
    };
    for (const auto& entry : snapshot.entries) add(entry.word);
    for (const auto& term : memoryTerms) add(term);
  }
  return result;
}

}  // namespace zorel
