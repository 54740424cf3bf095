#pragma once
// A signposter that records every begin and end, to check intervals close.
#include "speech/diarization/offline/Signposter.h"

#include <mutex>
#include <string>
#include <vector>

namespace brannowick::test {

class RecordingSignposter final : public Signposter {
public:
    void beginInterval(const std::string& name) override {
        std::lock_guard lock(mutex_);
        events.push_back("begin " + name);
    }
    void endInterval(const std::string& name, const std::string&) override {
        std::lock_guard lock(mutex_);
        events.push_back("end " + name);
    }
    std::vector<std::string> events;

private:
    std::mutex mutex_;
};

} // namespace brannowick::test
