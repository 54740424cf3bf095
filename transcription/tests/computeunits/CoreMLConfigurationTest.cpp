#include "transcription/CoreMLConfiguration.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/log/RecordingLogSink.h"

namespace zorel {
namespace {

using brannowick::ml::ComputeUnits;

ComputeUnitEnvironment fakeEnvironment(std::optional<std::string> disableAne, OperatingSystemVersion version) {
  return ComputeUnitEnvironment{
      [disableAne](const std::string& name) -> std::optional<std::string> {
        if (name == "ZOREL_DISABLE_ANE") return disableAne;
        return std::nullopt;
      },
      [version] { return version; }};
}

const OperatingSystemVersion kLinux{"Linux", 6, 1, 0};

class CoreMLConfigurationTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope{log};

  std::vector<platform::LogRecord> lines() const { return log->records("com.vorstane.app", "CoreMLConfig"); }
};

TEST_F(CoreMLConfigurationTest, EnvironmentSwitchValues) {
  const std::vector<std::pair<std::optional<std::string>, bool>> table = {
      {std::nullopt, false}, {"", false},     {"0", false},   {"false", false}, {"False", false},
      {"FALSE", false},      {"1", true},     {"yes", true},  {"TRUE", true},   {"no", true},
      {"00", true},
  };
  for (const auto& [value, disabled] : table) {
    EXPECT_EQ(isNeuralEngineDisabledByEnvironment(fakeEnvironment(value, kLinux)), disabled)
        << (value ? *value : std::string("<unset>"));
  }
}

TEST_F(CoreMLConfigurationTest, UnitsByEnvironmentAndSystemVersion) {
  struct Case {
    std::optional<std::string> env;
    OperatingSystemVersion version;
    ComputeUnits units;
  };
  const std::vector<Case> cases = {
      {std::nullopt, kLinux, ComputeUnits::cpuAndNeuralEngine},
      {std::nullopt, {"Linux", 15, 1, 0}, ComputeUnits::cpuAndNeuralEngine},
      {std::nullopt, {"macOS", 15, 1, 1}, ComputeUnits::cpuAndGPU},
      {std::nullopt, {"macOS", 15, 0, 0}, ComputeUnits::cpuAndGPU},
      {std::nullopt, {"macOS", 15, 2, 0}, ComputeUnits::cpuAndNeuralEngine},
      {std::nullopt, {"macOS", 16, 0, 0}, ComputeUnits::cpuAndNeuralEngine},
      {"1", kLinux, ComputeUnits::cpuAndGPU},
  };
  for (const auto& c : cases) {
    const auto config = makeCoreMLConfiguration(true, fakeEnvironment(c.env, c.version));
    EXPECT_EQ(config.computeUnits, c.units) << c.version.name << " " << c.version.major << "." << c.version.minor;
    EXPECT_TRUE(config.allowLowPrecisionAccumulationOnGPU);
  }
  EXPECT_FALSE(makeCoreMLConfiguration(false, fakeEnvironment(std::nullopt, kLinux)).allowLowPrecisionAccumulationOnGPU);
}

TEST_F(CoreMLConfigurationTest, LogLinesOfTheUnsafeVersionPath) {
  makeCoreMLConfiguration(true, fakeEnvironment(std::nullopt, {"macOS", 15, 1, 1}));
  const auto l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].level, platform::LogLevel::Error);
  EXPECT_EQ(l[0].message, "⚠️ Detected macOS 15.1.1 - ANE disabled due to known timeout issues (fixed in 15.2+)");
  EXPECT_EQ(l[1].message, "🖥️ Using CPU+GPU compute units (ANE workaround for macOS 15.x)");
  EXPECT_EQ(l[2].level, platform::LogLevel::Info);
  EXPECT_EQ(l[2].message, "📋 CoreML Configuration: computeUnits=cpuAndGPU, macOS=15.1.1");
}

TEST_F(CoreMLConfigurationTest, SwitchSetSkipsTheVersionTestEntirely) {
  makeCoreMLConfiguration(true, fakeEnvironment("1", {"macOS", 15, 0, 0}));
  const auto l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].message, "🔧 ANE disabled via ZOREL_DISABLE_ANE environment variable");
  EXPECT_EQ(l[1].message, "🖥️ Using CPU+GPU compute units (ANE disabled by environment)");
  EXPECT_EQ(l[2].message, "📋 CoreML Configuration: computeUnits=cpuAndGPU, macOS=15.0.0");
}

TEST_F(CoreMLConfigurationTest, DefaultPathLogsTheOptimalChoice) {
  makeCoreMLConfiguration(true, fakeEnvironment(std::nullopt, kLinux));
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].message, "⚡ Using CPU+NeuralEngine compute units (optimal configuration)");
  EXPECT_EQ(l[1].message, "📋 CoreML Configuration: computeUnits=cpuAndNeuralEngine, Linux=6.1.0");
}

TEST(CoreMLConfigurationNames, EveryUnitHasItsLogName) {
  EXPECT_STREQ(computeUnitsLogName(ComputeUnits::cpuOnly), "cpuOnly");
  EXPECT_STREQ(computeUnitsLogName(ComputeUnits::cpuAndGPU), "cpuAndGPU");
  EXPECT_STREQ(computeUnitsLogName(ComputeUnits::all), "all");
  EXPECT_STREQ(computeUnitsLogName(ComputeUnits::cpuAndNeuralEngine), "cpuAndNeuralEngine");
}

TEST(CoreMLConfigurationReal, ReadsTheRealEnvironment) {
  ::setenv("ZOREL_DISABLE_ANE", "TRUE", 1);
  EXPECT_EQ(makeCoreMLConfiguration(true).computeUnits, ComputeUnits::cpuAndGPU);
  ::setenv("ZOREL_DISABLE_ANE", "false", 1);
  EXPECT_EQ(makeCoreMLConfiguration(true).computeUnits, ComputeUnits::cpuAndNeuralEngine);
  ::unsetenv("ZOREL_DISABLE_ANE");
}

}  // namespace
}  // namespace zorel
