#pragma once
// The duplicate limiter of forwarded error messages: the same source and
// message go out at most once per window. A refused repeat does not renew
// its entry, so a message repeated every 4 s within a 5 s window goes out at
// 0, 8, 16 s... Entries older than the retention are pruned once a minute or
// when the table grows past its bound.
//
// Thread-safe: one mutex guards the table (held for the read-check-write).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace zorel::diagnostics_internal {

class DuplicateLimiter {
public:
    // clock: seconds on a monotonic scale.
    explicit DuplicateLimiter(std::function<double()> clock);

    bool shouldSend(std::string_view message, std::string_view source);

    static constexpr double kWindowSeconds = 5;
    static constexpr double kRetentionSeconds = 60;
    static constexpr std::size_t kMaxEntries = 256;

    std::size_t entryCount() const;

private:
    std::function<double()> clock_;
    mutable std::mutex mutex_;  // guards lastSentByHash_ and lastCleanupAt_
    std::unordered_map<std::size_t, double> lastSentByHash_;
    double lastCleanupAt_ = 0;
};

}  // namespace zorel::diagnostics_internal
