#pragma once
// Thrown by a synthesis loop that sees its stop token requested.

#include <stdexcept>
#include <stop_token>

namespace brannowick {

struct SynthesisCancelled : std::runtime_error {
    SynthesisCancelled() : std::runtime_error("Synthesis cancelled") {}
};

inline void throwIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw SynthesisCancelled();
}

} // namespace brannowick
