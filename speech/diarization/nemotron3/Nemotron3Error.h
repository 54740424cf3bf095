#pragma once
// Errors of the Nemotron3 diarizer family: the description is a fixed prefix
// per case followed by the message.
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class Nemotron3Error : public std::runtime_error {
public:
    enum class Kind { modelLoadFailed, inferenceFailed, invalidState };

    static Nemotron3Error modelLoadFailed(const std::string& message) {
        return {Kind::modelLoadFailed, "Failed to load Nemotron 3 diarization model: ", message};
    }
    static Nemotron3Error inferenceFailed(const std::string& message) {
        return {Kind::inferenceFailed, "Nemotron 3 diarization inference failed: ", message};
    }
    static Nemotron3Error invalidState(const std::string& message) {
        return {Kind::invalidState, "Invalid Nemotron 3 diarization state: ", message};
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

private:
    Nemotron3Error(Kind kind, const char* prefix, const std::string& message)
        : std::runtime_error(prefix + message), kind_(kind), message_(message) {}
    Kind kind_;
    std::string message_;
};

} // namespace brannowick
