#pragma once
// Routes the speech package's log into memory for the life of a test.
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <memory>

namespace brannowick::test {

class LogCapture {
public:
    LogCapture() : previous_(AppLogger::systemLog()), log_(std::make_shared<MemorySystemLog>()) {
        AppLogger::setSystemLog(log_);
        previousMirror_ = AppLogger::mirrorsToConsole();
        AppLogger::setMirrorsToConsole(false);
    }
    ~LogCapture() {
        AppLogger::setSystemLog(previous_);
        AppLogger::setMirrorsToConsole(previousMirror_);
    }
    MemorySystemLog& log() { return *log_; }
    bool contains(const std::string& text) const { return log_->contains(text); }

private:
    std::shared_ptr<SystemLog> previous_;
    std::shared_ptr<MemorySystemLog> log_;
    bool previousMirror_ = true;
};

} // namespace brannowick::test
