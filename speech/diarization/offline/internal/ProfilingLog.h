#pragma once
// Profiling lines of the offline stages: "[Profiling] " + message + "\n" on
// standard error in one write; a failed write is only logged.

#include "speech/foundation/AppLogger.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace brannowick::offline_detail {

inline void writeProfilingLine(const std::string& message, const AppLogger& failureLogger) {
    const std::string line = "[Profiling] " + message + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const auto n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failureLogger.warning("Failed to write profiling log: " +
                                  std::error_code(errno, std::generic_category()).message());
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace brannowick::offline_detail
