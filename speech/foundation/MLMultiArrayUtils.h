#pragma once
// Whole-array operations on multi-arrays: set every element to one value and
// copy one array's contents into another. Contiguous arrays take a single
// block write or move; others go element by element.
//
// Thread-safety: no lock; the caller owns the arrays for the call.

#include "speech/foundation/ml/MultiArray.h"

namespace brannowick::MLMultiArrayUtils {

// Sets every element to `value`.
void fill(const ml::MultiArray& array, double value);

// Copies `source` into `destination` (linear index by linear index when the
// layouts differ). Throws ml::ModelError(invalidShape) when the source has
// fewer elements than the destination.
void copyValues(const ml::MultiArray& destination, const ml::MultiArray& source);

} // namespace brannowick::MLMultiArrayUtils
