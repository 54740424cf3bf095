#pragma once
// NumPy array files (.npy, format versions 1 to 3) as multi-arrays: C-order,
// little-endian float16/32/64 and int32/64 (int64 values must fit in 32
// bits, the widest integer a multi-array holds).
//
//   MultiArray x = readNpy("x.npy", "x");
//   writeNpy("out/y.npy", y);
//
// The file is outside input: its header is checked in full and its length
// compared with what the header claims before anything is allocated. Errors
// are ModelError naming the input and the file: loadFailed for a damaged,
// truncated or unreadable file, typeMismatch for an element type or value a
// multi-array cannot hold, allocationFailed for an array too large to hold.
//
// Thread-safety: pure functions.

#include "speech/foundation/ml/MultiArray.h"

#include <filesystem>
#include <string>

namespace brannowick::ml {

// `name` names the input in errors.
MultiArray readNpy(const std::filesystem::path& path, const std::string& name);

// Writes version 1.0, C order, through a temporary file renamed into place.
void writeNpy(const std::filesystem::path& path, const MultiArray& array);

} // namespace brannowick::ml
