#include "speech/diarization/offline/Signposter.h"

#include <mutex>

namespace brannowick {

namespace {
std::mutex& signposterMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<Signposter>& current() {
    static std::shared_ptr<Signposter> signposter = std::make_shared<NoopSignposter>();  // guarded by signposterMutex()
    return signposter;
}
} // namespace

std::shared_ptr<Signposter> Signposter::diarization() {
    std::lock_guard lock(signposterMutex());
    return current();
}

void Signposter::setDiarization(std::shared_ptr<Signposter> signposter) {
    std::lock_guard lock(signposterMutex());
    current() = signposter ? std::move(signposter) : std::make_shared<NoopSignposter>();
}

} // namespace brannowick
