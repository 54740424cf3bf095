// One dictation captured for the vocabulary experiment recorder; the recorder
// defines what it keeps. Every recognizer leaves the result's slot empty.
//
// Plain value; thread-compatible.
#pragma once

namespace zorel {

struct VocabExperimentInput {
  bool operator==(const VocabExperimentInput&) const = default;
};

}  // namespace zorel
