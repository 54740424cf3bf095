#include "diagnostics/internal/DuplicateLimiter.h"

#include <string>

namespace zorel::diagnostics_internal {

DuplicateLimiter::DuplicateLimiter(std::function<double()> clock) : clock_(std::move(clock)) {}

bool DuplicateLimiter::shouldSend(std::string_view message, std::string_view source) {
    const double now = clock_();
    // Length-prefixed so that ("ab", "c") and ("a", "bc") are different pairs.
    std::string key = std::to_string(source.size());
    key.append(":").append(source).append(message);
    const std::size_t h = std::hash<std::string>{}(key);

    std::lock_guard lock(mutex_);
    auto it = lastSentByHash_.find(h);
    if (it != lastSentByHash_.end() && now - it->second < kWindowSeconds) return false;
    lastSentByHash_[h] = now;
    if (now - lastCleanupAt_ > kRetentionSeconds || lastSentByHash_.size() > kMaxEntries) {
        lastCleanupAt_ = now;
        std::erase_if(lastSentByHash_, [&](const auto& entry) { return entry.second < now - kRetentionSeconds; });
    }
    return true;
}

std::size_t DuplicateLimiter::entryCount() const {
    std::lock_guard lock(mutex_);
    return lastSentByHash_.size();
}

}  // namespace zorel::diagnostics_internal
