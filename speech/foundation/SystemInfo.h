#pragma once
// Host facts for the model loaders: a one-line host description, logged once
// per process before the first model load, and the process's resident memory.
//
//   SystemInfo::logOnce(logger);   // "Host environment: Linux 6.1.0, arch=x86_64, ..."
//
// Thread-safety: thread-safe. The once-only flag is atomic.

#include "speech/foundation/AppLogger.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

// What the summary is made of, read from the running system (or given by tests).
struct HostFacts {
    std::string osName;                      // "Linux"
    std::string osVersion;                   // kernel release
    std::string architecture;                // "x86_64", "aarch64"
    std::optional<std::string> cpuBrand;     // processor model name
    std::optional<std::string> hardwareModel;  // board / machine model
    long activeProcessorCount = 0;
    long processorCount = 0;
    uint64_t physicalMemoryBytes = 0;
    bool translated = false;                 // running under binary translation

    static HostFacts current();
};

namespace SystemInfo {

// "<os> <version>, arch=<arch>, chip=<chip>, cores=<active>/<all>, mem=<16 GB>, rosetta=<false>".
std::string summary();
std::string summary(const HostFacts& facts);
// Byte counts in 1024 units: "16 GB", "512 MB", "15.5 GB".
std::string formatMemory(uint64_t bytes);

// Logs "Host environment: " + summary() at info level through `logger`, the
// first time any caller in the process asks.
void logOnce(const AppLogger& logger);

std::optional<uint64_t> currentResidentMemoryBytes();
std::optional<uint64_t> peakResidentMemoryBytes();

} // namespace SystemInfo

// The once-per-process guard behind SystemInfo::logOnce; separate instances
// serve tests.
class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();
    // True for exactly one caller: the one that set the flag and logged.
    bool logOnce(const AppLogger& logger, const std::string& summary);
    bool didLog() const noexcept { return didLog_.load(); }

private:
    std::atomic<bool> didLog_{false};
};

} // namespace brannowick
