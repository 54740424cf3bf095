#pragma once
// Errors of the LS-EEND streaming diarizer; the case's text is the message.
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class LSEENDError : public std::runtime_error {
public:
    enum class Kind { initializationFailed, inferenceFailed, invalidInputSize, notInitialized };

    static LSEENDError initializationFailed(const std::string& text) { return {Kind::initializationFailed, text}; }
    static LSEENDError inferenceFailed(const std::string& text) { return {Kind::inferenceFailed, text}; }
    static LSEENDError invalidInputSize(const std::string& text) { return {Kind::invalidInputSize, text}; }
    static LSEENDError notInitialized() { return {Kind::notInitialized, "notInitialized"}; }

    Kind kind() const noexcept { return kind_; }

private:
    LSEENDError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

} // namespace brannowick
