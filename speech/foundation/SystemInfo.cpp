#include "speech/foundation/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace brannowick {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::optional<std::string> cpuinfoValue(const std::string& key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (trim(line.substr(0, colon)) != key) continue;
        auto value = trim(line.substr(colon + 1));
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // Device-tree strings end in NUL.
    line = line.substr(0, line.find('\0'));
    line = trim(line);
    if (line.empty()) return std::nullopt;
    return line;
}

std::optional<uint64_t> statusKilobytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        uint64_t kb = 0;
        if (value >> kb) return kb * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

HostFacts HostFacts::current() {
    HostFacts f;
    struct utsname u {};
    if (uname(&u) == 0) {
        f.osName = u.sysname;
        f.osVersion = u.release;
        f.architecture = u.machine;
    } else {
        f.osName = "Linux";
        f.architecture = "unknown";
    }
    f.cpuBrand = cpuinfoValue("model name");
    f.hardwareModel = firstLine("/proc/device-tree/model");
    if (!f.hardwareModel) f.hardwareModel = cpuinfoValue("Hardware");
    if (!f.hardwareModel) f.hardwareModel = firstLine("/sys/devices/virtual/dmi/id/product_name");
    f.activeProcessorCount = sysconf(_SC_NPROCESSORS_ONLN);
    f.processorCount = sysconf(_SC_NPROCESSORS_CONF);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) f.physicalMemoryBytes = uint64_t(pages) * uint64_t(pageSize);
    // Linux runs no translated processes of its own; emulated ones see the
    // emulated machine, so this stays false.
    f.translated = false;
    return f;
}

namespace SystemInfo {

std::string formatMemory(uint64_t bytes) {
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    if (unit == 0) return std::to_string(bytes) + " bytes";
    char text[32];
    const double rounded = std::round(value * 10.0) / 10.0;
    if (rounded == std::floor(rounded)) std::snprintf(text, sizeof text, "%.0f %s", rounded, units[unit]);
    else std::snprintf(text, sizeof text, "%.1f %s", rounded, units[unit]);
    return text;
}

std::string summary(const HostFacts& f) {
    const std::string chip = f.cpuBrand ? *f.cpuBrand : f.hardwareModel ? *f.hardwareModel : "UnknownChip";
    std::string os = f.osName;
    if (!f.osVersion.empty()) os += " " + f.osVersion;
    return os + ", arch=" + f.architecture + ", chip=" + chip + ", cores=" + std::to_string(f.activeProcessorCount) + "/" +
           std::to_string(f.processorCount) + ", mem=" + formatMemory(f.physicalMemoryBytes) +
           ", rosetta=" + (f.translated ? "true" : "false");
}

std::string summary() { return summary(HostFacts::current()); }

void logOnce(const AppLogger& logger) {
    auto& reporter = SystemInfoReporter::shared();
    if (reporter.didLog()) return;
    reporter.logOnce(logger, summary());
}

std::optional<uint64_t> currentResidentMemoryBytes() { return statusKilobytes("VmRSS"); }
std::optional<uint64_t> peakResidentMemoryBytes() { return statusKilobytes("VmHWM"); }

} // namespace SystemInfo

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter reporter;
    return reporter;
}

bool SystemInfoReporter::logOnce(const AppLogger& logger, const std::string& summary) {
    // The flag is set before the line is written: at most one line per reporter.
    if (didLog_.exchange(true)) return false;
    logger.info("Host environment: " + summary);
    return true;
}

} // namespace brannowick
