#pragma once
// The steps both Chatterbox synthesizers share: reading model outputs as
// floats, handing the prefill caches to the decode state as half floats,
// the random normal fills, and the flow and vocoder stages with the fade-in.
//
// Thread-safety: pure functions over the caller's arrays; the bulk copies and
// fills run on the runtime's worker pool.

#include "speech/foundation/ml/Model.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"
#include "speech/tts/chatterbox/SplitMix64.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brannowick::ChatterboxPipeline {

// Core ML's codes of the element types, as error texts show them.
int64_t rawTypeCode(ml::MultiArrayDataType type);

// Row-major values of a float16, float32 or float64 array read through its
// strides (the innermost must be 1). Throws ChatterboxError::processingFailed.
std::vector<float> readFloats(const ml::MultiArray& array);
// `count` values of `array` from logical index `first` (row-major), read
// through its strides; throws processingFailed when the array is shorter.
void readFloats(const ml::MultiArray& array, int64_t first, std::span<float> out);

// Writes values, rounded to float16, at the array's logical indices
// [first, first + n) through its strides; the array must be float16 and long
// enough, else processingFailed.
void writeFloat16(const ml::MultiArray& array, std::span<const float> values, int64_t first = 0);

// Copies layer i of the prefill caches (values [i·perLayer, (i+1)·perLayer)
// of kvK and kvV) into the state buffers "kv_k_i" and "kv_v_i" as float16,
// converting straight from the outputs. Throws processingFailed when an
// output or a buffer is shorter than the contract.
void loadDecodeState(ml::ModelState& state, const ml::MultiArray& kvK, const ml::MultiArray& kvV, int64_t layers,
                     int64_t perLayer);

// One standard normal value from two uniform draws (u1 first).
float normal(double u1, double u2);
// count normal values from the generator's next 2·count draws, filled in
// parallel (draw k depends only on the start state and k); advances it.
void fillNormals(SplitMix64& rng, std::span<float> out);
// The vocoder's phase vector: 0, then eight uniform phases in [-π′, π′).
std::vector<float> phases(SplitMix64& rng);
// Zeroes the first `hop` samples and fades the next `hop` in (raised cosine).
void fadeIn(std::vector<float>& samples, int64_t hop = 480);

struct Stages {
    std::vector<float> samples;
    double flowSeconds = 0;
    double vocoderSeconds = 0;
};

// Flow then vocoder. tokenCapacity N and frames F are the models' sizes;
// codes are the speech codes handed to the flow after the prompt tokens.
Stages runFlowAndVocoder(const ml::Model& flow, const ml::Model& vocoder, const ChatterboxTables::Voice& voice,
                         const std::vector<int32_t>& codes, int64_t tokenCapacity, int64_t frames, SplitMix64& rng);

// An output read as a multi-array, or ChatterboxError::processingFailed(missing).
ml::MultiArray output(const ml::FeatureProvider& provider, const std::string& name, const std::string& missing);

// Row `id` of an embedding table; processingFailed naming `what` for an id without one.
std::span<const float> embeddingRow(const ChatterboxTables::Table& table, int64_t id, const char* what);

// Seconds since a steady-clock time point.
double secondsSince(std::chrono::steady_clock::time_point start);

// A zero-filled contiguous float32 array.
ml::MultiArray zeros(std::vector<int64_t> shape, ml::MultiArrayDataType type = ml::MultiArrayDataType::Float32);

} // namespace brannowick::ChatterboxPipeline
