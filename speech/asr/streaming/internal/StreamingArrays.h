#pragma once
// Reading model outputs safely: an output of another type or size than the
// caller reads is ASRError::processingFailed, never a read past its storage.
//
// Thread-safety: stateless.

#include "speech/foundation/ml/FeatureProvider.h"

#include <optional>
#include <string>

namespace brannowick::streaming {

// The named output when it is a multi-array; none otherwise.
std::optional<ml::MultiArray> multiArrayOutput(const ml::FeatureProvider& output, const std::string& name);

// Frame t of a [1, D, T] array as a new contiguous 32-bit float [1, D, 1]
// (element i is array[0, i, t], read through the strides).
ml::MultiArray frameColumn(const ml::MultiArray& array, int64_t t);

// The first element of a numeric array as an integer; processingFailed when
// the array is empty or the value is not a finite number in int range.
int firstInt(const ml::MultiArray& array, const std::string& name);

// Throws processingFailed unless `array` has rank 3 and a 32-bit or 16-bit float type.
void requireFloatRank3(const ml::MultiArray& array, const std::string& name);

} // namespace brannowick::streaming
