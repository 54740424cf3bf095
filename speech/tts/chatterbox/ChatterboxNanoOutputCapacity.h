#pragma once
// Output capacity of the Chatterbox Nano engine: which flow and vocoder
// models load, and so how much speech one call can produce.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brannowick {

enum class ChatterboxNanoOutputCapacity { standard, extended };

inline constexpr std::array<ChatterboxNanoOutputCapacity, 2> allChatterboxNanoOutputCapacities{
    ChatterboxNanoOutputCapacity::standard, ChatterboxNanoOutputCapacity::extended};

inline std::string_view rawValue(ChatterboxNanoOutputCapacity c) {
    return c == ChatterboxNanoOutputCapacity::extended ? "extended" : "standard";
}
inline std::optional<ChatterboxNanoOutputCapacity> chatterboxNanoOutputCapacityFromRawValue(std::string_view raw) {
    if (raw == "standard") return ChatterboxNanoOutputCapacity::standard;
    if (raw == "extended") return ChatterboxNanoOutputCapacity::extended;
    return std::nullopt;
}
// Tokens in the flow input: 500 or 1000.
inline int64_t flowTokens(ChatterboxNanoOutputCapacity c) { return c == ChatterboxNanoOutputCapacity::extended ? 1000 : 500; }
// Mel frames in the vocoder input: 1000 or 2000.
inline int64_t vocoderFrames(ChatterboxNanoOutputCapacity c) { return 2 * flowTokens(c); }
// The most speech codes one call may generate with a prompt of p tokens
// (three places stay free for the silence codes).
inline int64_t maxGeneratedTokens(ChatterboxNanoOutputCapacity c, int64_t promptTokens) {
    return std::max<int64_t>(flowTokens(c) - promptTokens - 3, 0);
}

} // namespace brannowick
