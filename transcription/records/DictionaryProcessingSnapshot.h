// A fixed copy of the custom dictionary for processing outside the live store
// (the evaluation recorder builds its own dictionary passes over one), and the
// term normalisation of the acoustic vocabulary snapshot.
//
// Plain values and pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/DefaultsValue.h"

namespace zorel {

struct DictionaryProcessingSnapshot {
  struct Entry {
    std::string id{};  // UUID text
    std::string word{};
    std::vector<std::string> aliases{};
    std::string source{};  // "manual" or "auto"
    std::int64_t confidence = 1;
    platform::DefaultsDate createdAt{};
    bool operator==(const Entry&) const = default;
  };
  struct BlockedPair {
    std::optional<std::string> original{};
    std::string corrected{};
    bool operator==(const BlockedPair&) const = default;
  };

  std::vector<Entry> entries{};
  std::vector<BlockedPair> blockedPairs{};
  std::vector<std::string> legacyBlockedTerms{};

  bool operator==(const DictionaryProcessingSnapshot&) const = default;

  // Exact comparison, in list order; an absent original matches only an absent original.
  static bool containsBlockedPair(const std::optional<std::string>& original, std::string_view corrected,
                                  const std::vector<BlockedPair>& pairs) {
    for (const auto& p : pairs)
      if (p.corrected == corrected && p.original == original) return true;
    return false;
  }
};

}  // namespace zorel
