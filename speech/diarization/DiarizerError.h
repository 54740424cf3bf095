#pragma once
// Errors of the diarizers, with the texts users see. Only the memory cases are
// defined so far.
//
// Thread-safety: immutable value type.

#include <stdexcept>

namespace brannowick {

class DiarizerError : public std::runtime_error {
public:
    enum class Kind { memoryAllocationFailed, invalidArrayBounds };

    static DiarizerError memoryAllocationFailed() {
        return DiarizerError(Kind::memoryAllocationFailed, "Failed to allocate ANE-aligned memory.");
    }
    static DiarizerError invalidArrayBounds() {
        return DiarizerError(Kind::invalidArrayBounds, "Array bounds exceeded for zero-copy view.");
    }
    Kind kind() const noexcept { return kind_; }

private:
    DiarizerError(Kind kind, const char* text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

} // namespace brannowick
