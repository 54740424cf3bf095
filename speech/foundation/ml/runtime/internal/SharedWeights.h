#pragma once
// Decoded weights are shared process-wide between loads of the same weight
// file (the functions of a multi-function model loaded one by one, or one
// model loaded twice): a blob is decoded once while any loaded model holds it.
//
// Thread-safety: thread-safe.

#include <cstddef>

namespace brannowick::ml::runtime {

// Decoded blobs currently alive in the process-wide table (for tests).
std::size_t sharedWeightBlobCount();

} // namespace brannowick::ml::runtime
