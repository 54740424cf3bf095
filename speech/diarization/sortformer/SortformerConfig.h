#pragma once
// Chunking and cache settings of the streaming Sortformer diarizer, with one
// preset per published model variant. Plain value; thread-compatible. The
// presets are immutable and safe to share.

#include "speech/foundation/ModelNames.h"

#include <optional>

namespace brannowick {

struct SortformerConfig {
  std::optional<ModelNames::Sortformer::Variant> modelVariant =
      ModelNames::Sortformer::Variant::fastV2_1;
  ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
  int subsamplingFactor = 8;  // mel frames per output frame
  int chunkLen = 6;           // output frames in a chunk's core
  int chunkLeftContext = 1;
  int chunkRightContext = 7;
  int fifoLen = 40;           // output frames
  int spkcacheLen = 188;      // output frames
  int spkcacheUpdatePeriod = 31;

  // The preset of a variant.
  static SortformerConfig preset(ModelNames::Sortformer::Variant variant) {
    using V = ModelNames::Sortformer::Variant;
    SortformerConfig c;
    c.modelVariant = variant;
    switch (variant) {
      case V::fastV2:
      case V::fastV2_1:
        break;
      case V::balancedV2:
      case V::balancedV2_1:
        c.fifoLen = 188;
        c.spkcacheUpdatePeriod = 144;
        break;
      case V::highContextV2:
      case V::highContextV2_1:
        c.chunkLen = 340;
        c.chunkRightContext = 40;
        c.spkcacheUpdatePeriod = 340;
        break;
      case V::efficientV2_1:
        c.chunkLen = 25;
        break;
    }
    return c;
  }
};

}  // namespace brannowick
