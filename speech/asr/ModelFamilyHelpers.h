#pragma once
// Small routines the speech package's model families share: the folder their
// downloaded repositories live under, the per-frame arg-max of a logits
// array, and the join of token ids recognised in overlapping audio windows.
//
//   auto folder = modelsCacheDirectory() / "fsmn-vad";
//   auto best = argmaxPerFrame(logits, frames);          // one class per frame
//   ids = mergeTokenSequences(ids, windowIds, 32, 4);
//
// Thread-safety: pure functions; none keeps state or locks.

#include "speech/foundation/ml/MultiArray.h"

#include <filesystem>
#include <vector>

namespace brannowick {

// <data folder>/Brannowick/Models, the data folder being $XDG_DATA_HOME (else
// $HOME/.local/share); the temporary folder stands in when neither is known.
// Nothing is created here: the downloads create what they fill.
std::filesystem::path modelsCacheDirectory();

// The index of the largest class of each of the first `frameCount` frames of
// a logits array [batch, frames, classes, ...] whose class axis is
// contiguous; the lowest index wins among equal maxima and NaN never wins.
// Float16 data is widened once, exactly, before the search. Zero frames give
// an empty list. Throws std::invalid_argument for an array of fewer than
// three axes, a class axis that is not contiguous, or a frame count that is
// negative or larger than axis 1.
std::vector<int> argmaxPerFrame(const ml::MultiArray& logits, int frameCount);

// The ids gathered so far followed by the next window's ids, without the
// next window's ids up to the end of the longest run the two share within
// the last `lookBack` gathered ids and the first `lookBack` next ids, when
// that run is at least `minimumOverlap` long (the first longest run wins).
// Callers pass a look-back of 32 and a minimum overlap of 4.
std::vector<int> mergeTokenSequences(const std::vector<int>& gathered, const std::vector<int>& next, int lookBack,
                                     int minimumOverlap);

} // namespace brannowick
