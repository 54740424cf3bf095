#pragma once
// Named intervals around the clustering algorithms, for profiling. Linux has
// no system signpost log, so the default records nothing; tests install a
// recording signposter to check that every interval is ended.
//
//   auto interval = SignpostInterval(signposter, "VBx Clustering Algorithm");
//   ...  // ended when `interval` goes out of scope, on every return
//
// Thread-safety: implementations must be thread-safe.

#include <memory>
#include <string>

namespace brannowick {

class Signposter {
public:
    virtual ~Signposter() = default;
    virtual void beginInterval(const std::string& name) = 0;
    // message: empty, or "[Error] Interval already ended" on a double end.
    virtual void endInterval(const std::string& name, const std::string& message) = 0;

    // The process's diarization signposter (subsystem
    // "com.brannowick.diarization", points of interest): a no-op unless replaced.
    static std::shared_ptr<Signposter> diarization();
    static void setDiarization(std::shared_ptr<Signposter> signposter);
};

class NoopSignposter final : public Signposter {
public:
    void beginInterval(const std::string&) override {}
    void endInterval(const std::string&, const std::string&) override {}
};

// Begins an interval and ends it exactly once, when destroyed.
class SignpostInterval {
public:
    SignpostInterval(std::shared_ptr<Signposter> signposter, std::string name)
        : signposter_(std::move(signposter)), name_(std::move(name)) {
        if (signposter_) signposter_->beginInterval(name_);
    }
    ~SignpostInterval() {
        if (signposter_) signposter_->endInterval(name_, "");
    }
    SignpostInterval(const SignpostInterval&) = delete;
    SignpostInterval& operator=(const SignpostInterval&) = delete;

private:
    std::shared_ptr<Signposter> signposter_;
    std::string name_;
};

} // namespace brannowick
