#pragma once
// Chunking, cache and threshold settings of the streaming Sortformer
// diarizer, with one preset per published model variant. The model family's
// fixed values (4 speaker slots, 512-wide frame embeddings, 8 mel frames per
// 80 ms output frame, the 16 kHz / 128-band mel front end) are set by every
// initialiser and never taken from callers.
//
//   auto config = SortformerConfig::preset(ModelNames::Sortformer::Variant::balancedV2_1);
//   auto custom = SortformerConfig::make(std::nullopt, fp16, 6, 1, 7, 40, 188, 31, 3, false);
//
// Header-only, so the model catalogue can map variants to presets. Plain
// value; thread-compatible. Presets are built on demand and never change.

#include "speech/foundation/ModelNames.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace brannowick {

struct SortformerConfig {
  std::optional<ModelNames::Sortformer::Variant> modelVariant = ModelNames::Sortformer::Variant::fastV2_1;
  ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
  int numSpeakers = 4;        // speaker slots; fixed
  int preEncoderDims = 512;   // width of a frame embedding; fixed
  int subsamplingFactor = 8;  // mel frames per output frame; fixed
  int chunkLen = 6;           // output frames in a chunk's core
  int chunkLeftContext = 1;
  int chunkRightContext = 7;
  int fifoLen = 40;           // output frames
  int spkcacheLen = 188;      // output frames
  int spkcacheUpdatePeriod = 31;
  int spkcacheSilFramesPerSpk = 3;
  bool debugMode = false;
  int sampleRate = 16000;  // fixed
  int melWindow = 400;     // samples; fixed
  int melStride = 160;     // samples; fixed
  int melFeatures = 128;   // fixed
  float silenceThreshold = 0.2f;
  float predScoreThreshold = 0.25f;
  float scoresBoostLatest = 0.05f;
  float strongBoostRate = 0.75f;
  float weakBoostRate = 1.5f;
  float minPosScoresRate = 0.5f;
  int maxIndex = 99999;  // fixed

  // The initialiser with its clamps: chunkLen at least 1, spkcacheLen at
  // least 4 x (silence slots + 1), spkcacheUpdatePeriod within
  // [chunkLen, fifoLen + chunkLen].
  static SortformerConfig make(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                               ModelNames::Sortformer::ModelPrecision precision, int chunkLen, int chunkLeftContext,
                               int chunkRightContext, int fifoLen, int spkcacheLen, int spkcacheUpdatePeriod,
                               int spkcacheSilFramesPerSpk = 3, bool debugMode = false, float silenceThreshold = 0.2f,
                               float predScoreThreshold = 0.25f, float scoresBoostLatest = 0.05f,
                               float strongBoostRate = 0.75f, float weakBoostRate = 1.5f, float minPosScoresRate = 0.5f) {
    SortformerConfig c;
    c.modelVariant = modelVariant;
    c.precision = precision;
    c.chunkLen = std::max(chunkLen, 1);
    c.chunkLeftContext = chunkLeftContext;
    c.chunkRightContext = chunkRightContext;
    c.fifoLen = fifoLen;
    c.spkcacheLen = std::max(spkcacheLen, 4 * (spkcacheSilFramesPerSpk + 1));
    c.spkcacheUpdatePeriod = std::max(c.chunkLen, std::min(spkcacheUpdatePeriod, fifoLen + c.chunkLen));
    c.spkcacheSilFramesPerSpk = spkcacheSilFramesPerSpk;
    c.debugMode = debugMode;
    c.silenceThreshold = silenceThreshold;
    c.predScoreThreshold = predScoreThreshold;
    c.scoresBoostLatest = scoresBoostLatest;
    c.strongBoostRate = strongBoostRate;
    c.weakBoostRate = weakBoostRate;
    c.minPosScoresRate = minPosScoresRate;
    return c;
  }

  // The preset of a variant.
  static SortformerConfig preset(ModelNames::Sortformer::Variant variant) {
    using V = ModelNames::Sortformer::Variant;
    const auto fp16 = ModelNames::Sortformer::ModelPrecision::fp16;
    switch (variant) {
      case V::fastV2:
      case V::fastV2_1:
        return make(variant, fp16, 6, 1, 7, 40, 188, 31);
      case V::balancedV2:
      case V::balancedV2_1:
        return make(variant, fp16, 6, 1, 7, 188, 188, 144);
      case V::highContextV2:
      case V::highContextV2_1:
        return make(variant, fp16, 340, 1, 40, 40, 188, 340);
      case V::efficientV2_1:
        return make(variant, fp16, 25, 1, 7, 40, 188, 31);
    }
    return make(variant, fp16, 6, 1, 7, 40, 188, 31);
  }
  static SortformerConfig defaultConfig() { return preset(ModelNames::Sortformer::Variant::fastV2_1); }

  // 80 ms: subsamplingFactor x melStride / sampleRate, in 32-bit float.
  float frameDurationSeconds() const {
    return static_cast<float>(subsamplingFactor * melStride) / static_cast<float>(sampleRate);
  }
  int chunkMelFrames() const { return chunkLen * subsamplingFactor; }
  int chunkWithContextMelFrames() const { return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor; }
  // The values that fix the model's input shapes agree.
  bool isCompatible(const SortformerConfig& other) const {
    return chunkWithContextMelFrames() == other.chunkWithContextMelFrames() && fifoLen == other.fifoLen &&
           spkcacheLen == other.spkcacheLen;
  }
};

}  // namespace brannowick
