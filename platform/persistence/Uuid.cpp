#include "platform/persistence/Uuid.h"

#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace zorel::platform {

Uuid Uuid::random() {
  Bytes b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    // The system generator is unavailable; a seeded engine still gives ids
    // that do not repeat within the process.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    for (auto& byte : b) byte = static_cast<std::uint8_t>(engine());
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return Uuid(b);
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    return std::nullopt;
  }
  static constexpr std::size_t kDigitStarts[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  Bytes b{};
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = hexValue(text[kDigitStarts[i]]);
    const int lo = hexValue(text[kDigitStarts[i] + 1]);
    if ((hi | lo) < 0) return std::nullopt;
    b[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Uuid(b);
}

std::string Uuid::toString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kDigits[bytes_[i] >> 4]);
    s.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return s;
}

}  // namespace zorel::platform
