// What the dictionary passes read of the custom dictionary and its learning
// blocklist: the prompt snapshot (entries with their misheard forms) and the
// rejected (original, corrected) pairs. The dictionary store implements it;
// FakePostProcessingDictionary serves tests.
//
// Main-thread-only, like the dictionary store behind it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorel {

class PostProcessingDictionary {
 public:
  // Where an entry came from: "auto" (learned) or anything else (manual).
  enum class Source { manual, automatic };

  struct Entry {
    std::string id;  // UUID text
    std::string word;
    std::string sourceRawValue;  // "manual" or "auto"
    Source source() const { return sourceRawValue == "auto" ? Source::automatic : Source::manual; }
  };

  struct PromptSnapshot {
    // Manual entries first, then learned ones; one entry per lower-cased word.
    std::vector<Entry> entries;
    // Entry id -> its misheard forms, trimmed and lower-cased.
    std::map<std::string, std::vector<std::string>> originAliasesByEntryId;
  };

  virtual ~PostProcessingDictionary() = default;
  virtual PromptSnapshot promptSnapshot() = 0;
  // Whether the user rejected this (original, corrected) pair and the block
  // has not expired; both sides are normalised by the blocklist.
  virtual bool isBlocked(std::string_view original, std::string_view corrected) = 0;
  // The corrected words of the blocklist's unexpired items (expired ones are
  // dropped first).
  virtual std::vector<std::string> activeBlockedCorrectedWords() = 0;
};

// In-memory dictionary for tests: entries, aliases and blocked pairs as given;
// counts snapshot reads.
class FakePostProcessingDictionary final : public PostProcessingDictionary {
 public:
  PromptSnapshot snapshot;
  // Lower-cased (original, corrected) pairs.
  std::set<std::pair<std::string, std::string>> blockedPairs;
  int snapshotReads = 0;

  void addEntry(std::string id, std::string word, std::string source, std::vector<std::string> aliases = {}) {
    snapshot.entries.push_back(Entry{id, std::move(word), std::move(source)});
    if (!aliases.empty()) snapshot.originAliasesByEntryId[id] = std::move(aliases);
  }
  PromptSnapshot promptSnapshot() override {
    ++snapshotReads;
    return snapshot;
  }
  bool isBlocked(std::string_view original, std::string_view corrected) override;
  std::vector<std::string> activeBlockedCorrectedWords() override;
};

}  // namespace zorel
