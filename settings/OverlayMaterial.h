// The surface material of the dictation overlay.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class OverlayMaterial { legacy, regular };

inline constexpr std::array<OverlayMaterial, 2> kAllOverlayMaterials{OverlayMaterial::legacy, OverlayMaterial::regular};

constexpr std::string_view rawValue(OverlayMaterial v) {
  switch (v) {
    case OverlayMaterial::legacy: return "legacy";
    case OverlayMaterial::regular: return "regular";
  }
  return {};
}

constexpr std::optional<OverlayMaterial> overlayMaterialFromRawValue(std::string_view raw) {
  for (auto v : kAllOverlayMaterials)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
