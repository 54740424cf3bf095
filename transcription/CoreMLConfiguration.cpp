#include "transcription/CoreMLConfiguration.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unicode/unistr.h>

#include "platform/log/UnifiedLog.h"

namespace zorel {

namespace {

using brannowick::ml::ComputeUnits;

const platform::Logger& configLog() {
  static const platform::Logger log("com.vorstane.app", "CoreMLConfig");
  return log;
}

std::string versionText(const OperatingSystemVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool equalsFalseIgnoringCase(const std::string& value) {
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(value);
  folded.foldCase();
  return folded == icu::UnicodeString(u"false");
}

OperatingSystemVersion runningKernelVersion() {
  OperatingSystemVersion v;
  struct utsname u {};
  if (::uname(&u) != 0) {
    v.name = "Linux";
    return v;
  }
  v.name = u.sysname;
  std::sscanf(u.release, "%ld.%ld.%ld", &v.major, &v.minor, &v.patch);
  return v;
}

}  // namespace

ComputeUnitEnvironment ComputeUnitEnvironment::current() {
  return ComputeUnitEnvironment{
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      &runningKernelVersion};
}

const char* computeUnitsLogName(ComputeUnits units) {
  switch (units) {
    case ComputeUnits::cpuOnly: return "cpuOnly";
    case ComputeUnits::cpuAndGPU: return "cpuAndGPU";
    case ComputeUnits::all: return "all";
    case ComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
  }
  return "unknown";
}

bool isNeuralEngineDisabledByEnvironment(const ComputeUnitEnvironment& environment) {
  const auto value = environment.variable ? environment.variable("ZOREL_DISABLE_ANE") : std::nullopt;
  if (!value || value->empty() || *value == "0" || equalsFalseIgnoringCase(*value)) return false;
  configLog().info("🔧 ANE disabled via ZOREL_DISABLE_ANE environment variable");
  return true;
}

bool isNeuralEngineUnsafeOSVersion(const ComputeUnitEnvironment& environment) {
  if (!environment.systemVersion) return false;
  const OperatingSystemVersion v = environment.systemVersion();
  // The time-outs are a property of one vendor's releases; other systems'
  // version numbers mean nothing here.
  if (v.name != "macOS" || v.major != 15 || v.minor >= 2) return false;
  configLog().error("⚠️ Detected macOS " + versionText(v) + " - ANE disabled due to known timeout issues (fixed in 15.2+)");
  return true;
}

ComputeUnits chooseComputeUnits(const ComputeUnitEnvironment& environment) {
  if (isNeuralEngineDisabledByEnvironment(environment)) {
    configLog().info("🖥️ Using CPU+GPU compute units (ANE disabled by environment)");
    return ComputeUnits::cpuAndGPU;
  }
  if (isNeuralEngineUnsafeOSVersion(environment)) {
    configLog().info("🖥️ Using CPU+GPU compute units (ANE workaround for macOS 15.x)");
    return ComputeUnits::cpuAndGPU;
  }
  configLog().info("⚡ Using CPU+NeuralEngine compute units (optimal configuration)");
  return ComputeUnits::cpuAndNeuralEngine;
}

brannowick::ml::ModelConfiguration makeCoreMLConfiguration(bool allowLowPrecisionAccumulationOnGPU,
                                                           const ComputeUnitEnvironment& environment) {
  brannowick::ml::ModelConfiguration config;
  config.allowLowPrecisionAccumulationOnGPU = allowLowPrecisionAccumulationOnGPU;
  config.computeUnits = chooseComputeUnits(environment);
  const OperatingSystemVersion v =
      environment.systemVersion ? environment.systemVersion() : OperatingSystemVersion{"unknown", 0, 0, 0};
  configLog().info(std::string("📋 CoreML Configuration: computeUnits=") + computeUnitsLogName(config.computeUnits) +
                   ", " + v.name + "=" + versionText(v));
  return config;
}

brannowick::ml::ModelConfiguration makeCoreMLConfiguration(bool allowLowPrecisionAccumulationOnGPU) {
  return makeCoreMLConfiguration(allowLowPrecisionAccumulationOnGPU, ComputeUnitEnvironment::current());
}

}  // namespace zorel
