#pragma once
// Whether a 16 kHz recording is long and loud enough to diarize.
//
// Thread-safety: pure functions.

#include "speech/diarization/DiarizerTypes.h"

#include <span>

namespace brannowick::AudioValidation {

// Issues, in order: "Audio too short (minimum 1 second)", "No audio data",
// "Audio too quiet or silent" (RMS below 0.01). Never fails.
AudioValidationResult validate(std::span<const float> samples);

// sqrt(mean of squares); 0 for no samples.
float rootMeanSquare(std::span<const float> samples);

} // namespace brannowick::AudioValidation
