#pragma once
// A random (version 4) UUID: identity of segments, speakers and raw
// embeddings. Text form is upper-case 8-4-4-4-12 hexadecimal.
//
// Thread-safety: value type; random() may be called from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

struct Uuid {
    std::array<uint8_t, 16> bytes{};

    static Uuid random();
    // Accepts either case; none for anything but 8-4-4-4-12 hexadecimal.
    static std::optional<Uuid> parse(const std::string& text);
    std::string text() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

} // namespace brannowick
