// Where on the screen the dictation overlay sits.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class OverlayPosition { bottomCenter, bottomRight, topRight, topLeft, bottomLeft };

inline constexpr std::array<OverlayPosition, 5> kAllOverlayPositions{OverlayPosition::bottomCenter, OverlayPosition::bottomRight, OverlayPosition::topRight, OverlayPosition::topLeft, OverlayPosition::bottomLeft};

constexpr std::string_view rawValue(OverlayPosition v) {
  switch (v) {
    case OverlayPosition::bottomCenter: return "bottomCenter";
    case OverlayPosition::bottomRight: return "bottomRight";
    case OverlayPosition::topRight: return "topRight";
    case OverlayPosition::topLeft: return "topLeft";
    case OverlayPosition::bottomLeft: return "bottomLeft";
  }
  return {};
}

constexpr std::optional<OverlayPosition> overlayPositionFromRawValue(std::string_view raw) {
  for (auto v : kAllOverlayPositions)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

// Posted by the settings store, with itself as the object, after it stored an
// overlay position that differs from the stored one.
inline constexpr std::string_view kOverlayPositionDidChangeNotification = "ZorelOverlayPositionDidChange";

}  // namespace zorel
