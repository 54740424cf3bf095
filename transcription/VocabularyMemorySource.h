// Where a remembered vocabulary term came from. Only the sources erased with
// the user's learned data are listed here. Stateless; thread-safe.
#pragma once

#include <array>

namespace zorel {

enum class VocabularyMemorySource { correction, dictionaryLearned };

// The sources erased when the user clears what the application learned.
inline constexpr std::array<VocabularyMemorySource, 2> kLearnedVocabularyMemorySources{
    VocabularyMemorySource::correction, VocabularyMemorySource::dictionaryLearned};

}  // namespace zorel
