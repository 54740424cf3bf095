// The model configuration for every neural model the application loads
// through the speech package (the batch and streaming recognizer adapters).
// It fixes which processors the model runtime may use: the CPU with the
// Neural Engine by default, the CPU with the GPU when the environment switch
// ZOREL_DISABLE_ANE is set (any value but empty, "0" or "false" in any letter
// case) or on the operating-system releases known to time out on the Neural
// Engine (macOS 15.0 and 15.1; never on Linux, whose runtime computes on the
// CPU whatever the choice). Each decision is logged under the subsystem
// "com.vorstane.app", category "CoreMLConfig".
//
//   auto config = zorel::makeCoreMLConfiguration(true);
//   model = loader.load(folder, config);
//
// Thread-safe: reads the environment and the system version on every call.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "speech/foundation/ml/ModelConfiguration.h"

namespace zorel {

struct OperatingSystemVersion {
  std::string name;  // "macOS", "Linux"
  long major = 0;
  long minor = 0;
  long patch = 0;
};

// What the choice depends on; the real one reads the process environment and
// the running kernel's release (uname).
struct ComputeUnitEnvironment {
  std::function<std::optional<std::string>(const std::string&)> variable;
  std::function<OperatingSystemVersion()> systemVersion;

  static ComputeUnitEnvironment current();
};

brannowick::ml::ModelConfiguration makeCoreMLConfiguration(bool allowLowPrecisionAccumulationOnGPU);
brannowick::ml::ModelConfiguration makeCoreMLConfiguration(bool allowLowPrecisionAccumulationOnGPU,
                                                           const ComputeUnitEnvironment& environment);

// The steps, exposed for tests.
brannowick::ml::ComputeUnits chooseComputeUnits(const ComputeUnitEnvironment& environment);
bool isNeuralEngineDisabledByEnvironment(const ComputeUnitEnvironment& environment);
bool isNeuralEngineUnsafeOSVersion(const ComputeUnitEnvironment& environment);
// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine".
const char* computeUnitsLogName(brannowick::ml::ComputeUnits units);

}  // namespace zorel
