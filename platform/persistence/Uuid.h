// A 128-bit universally unique identifier. Its text form is the canonical
// 8-4-4-4-12 layout in upper-case hexadecimal, which is also how stores keep it.
//
//   auto id = Uuid::random();
//   auto same = Uuid::parse(id.toString());   // either case parses
//
// Thread-compatible value type; Uuid::random is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorel::platform {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero).
  constexpr Uuid() = default;
  explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A random version-4 UUID from the system's cryptographic generator.
  static Uuid random();
  // Parses the canonical 36-character form, hexadecimal digits of either case;
  // none for anything else.
  static std::optional<Uuid> parse(std::string_view text);

  // Upper-case canonical text.
  std::string toString() const;
  const Bytes& bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace zorel::platform

template <>
struct std::hash<zorel::platform::Uuid> {
  std::size_t operator()(const zorel::platform::Uuid& u) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (auto b : u.bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
