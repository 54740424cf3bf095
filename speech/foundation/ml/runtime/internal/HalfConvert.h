#pragma once
// Bulk widening of half-precision values (weights at load, fp16 inputs):
// the CPU's conversion instructions where it has them, split over the cores
// for large blocks. Same values as halfToFloat (a signalling NaN may come
// out quieted).
//
// Thread-safety: pure function.

#include <cstddef>

namespace brannowick::ml::runtime {

// `in` holds n little-endian binary16 values, at any alignment.
void halvesToFloats(const void* in, float* out, std::size_t n);

} // namespace brannowick::ml::runtime
