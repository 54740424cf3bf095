#pragma once
// How a model is loaded (compute units, function) and how one prediction runs.
//
// Thread-safety: plain value types.

#include "speech/foundation/ml/MultiArray.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brannowick::ml {

// Which processors a model may use. On Linux every runtime computes on the
// CPU; the choice is kept so runtimes with accelerators can honour it.
enum class ComputeUnits { cpuOnly, cpuAndGPU, all, cpuAndNeuralEngine };

std::string_view computeUnitsName(ComputeUnits units);

struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // For programs with several functions: which one to load (none: the
    // program's default function, "main").
    std::optional<std::string> functionName;
};

struct PredictionOptions {
    // Caller-provided arrays to write named outputs into instead of fresh ones;
    // a runtime that cannot use a backing ignores it.
    std::map<std::string, MultiArray> outputBackings;
};

} // namespace brannowick::ml
