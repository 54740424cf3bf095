#pragma once
// Conversions of configured seconds into whole sample or frame counts, where
// an out-of-range value must end the transcription with a clear error
// instead of an undefined conversion.

#include "speech/asr/ASRError.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace brannowick::chunk_detail {

inline constexpr int64_t kFrameSamples = 1280;
inline constexpr double kFrameSeconds = 0.08;

// `value` converted to a signed 64-bit integer by `round` (trunc, round...);
// ASRError::processingFailed naming `what` when it is not finite or out of range.
template <class Round>
int64_t checkedInteger(double value, const char* what, Round&& round) {
    const double rounded = round(value);
    // 2^63 is exactly representable; every double below it fits.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        throw ASRError::processingFailed(std::string(what) + " is out of range");
    return static_cast<int64_t>(rounded);
}

} // namespace brannowick::chunk_detail
