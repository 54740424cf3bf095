// Where a remembered vocabulary term came from. Raw values are the case names.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class VocabularyMemorySource { screenAccepted, ctcApplied, correction, manual, dictionaryLearned, imported, ocr };

inline constexpr std::array<VocabularyMemorySource, 7> kAllVocabularyMemorySources{
    VocabularyMemorySource::screenAccepted, VocabularyMemorySource::ctcApplied, VocabularyMemorySource::correction,
    VocabularyMemorySource::manual,         VocabularyMemorySource::dictionaryLearned,
    VocabularyMemorySource::imported,       VocabularyMemorySource::ocr};

constexpr std::string_view rawValue(VocabularyMemorySource v) {
  switch (v) {
    case VocabularyMemorySource::screenAccepted: return "screenAccepted";
    case VocabularyMemorySource::ctcApplied: return "ctcApplied";
    case VocabularyMemorySource::correction: return "correction";
    case VocabularyMemorySource::manual: return "manual";
    case VocabularyMemorySource::dictionaryLearned: return "dictionaryLearned";
    case VocabularyMemorySource::imported: return "imported";
    case VocabularyMemorySource::ocr: return "ocr";
  }
  return {};
}

constexpr std::optional<VocabularyMemorySource> vocabularyMemorySourceFromRawValue(std::string_view raw) {
  for (auto v : kAllVocabularyMemorySources)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

// The sources erased when the user clears what the application learned.
inline constexpr std::array<VocabularyMemorySource, 2> kLearnedVocabularyMemorySources{
    VocabularyMemorySource::correction, VocabularyMemorySource::dictionaryLearned};

}  // namespace zorel
