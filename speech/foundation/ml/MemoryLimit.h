#pragma once
// The largest single buffer the model interface and its runtime will ask
// for: a quarter of the machine's physical memory, and never more than 8 GiB
// (the largest tensors of speech models take a few hundred MiB). Sizes come
// from model files and inputs, so a hostile or damaged file must meet a
// clear error here rather than an allocation that takes the machine's memory
// or ends the process.
//
// Thread-safety: thread-safe (computed once).

#include <cstddef>
#include <cstdint>

namespace brannowick::ml {

// Bytes.
std::size_t singleAllocationLimit();

// Whether `count` elements of `elementBytes` each stay within the limit
// (false on overflow).
bool withinAllocationLimit(int64_t count, std::size_t elementBytes);

} // namespace brannowick::ml
