// What the overlay coordinator needs of the panel presenter (the listening
// overlay controller) and of the milestone confetti window; the views and
// windows implement these, tests use fakes. Main-thread only.
#pragma once

#include "overlay/OverlaySurfaceModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zorel {

struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

class OverlayPresenting {
 public:
  enum class OverlayState { hidden, showing, visible, hiding };
  virtual ~OverlayPresenting() = default;
  virtual OverlaySurfaceModel& surface() = 0;
  virtual OverlayState overlayState() const = 0;
  // Shows the panel; the reason word goes to its debug lines.
  virtual void present(const std::string& reason) = 0;
  // Hides the panel after its minimum visible time.
  virtual void dismiss(const std::string& reason) = 0;
  // The card's frame on its screen, none while nothing is laid out.
  virtual std::optional<ScreenRect> cardScreenFrame() const = 0;

  bool isUp() const {
    const auto s = overlayState();
    return s == OverlayState::showing || s == OverlayState::visible;
  }
};

class ConfettiPresenting {
 public:
  virtual ~ConfettiPresenting() = default;
  virtual void show(std::int64_t words, const ScreenRect& card) = 0;
  virtual void dismiss() = 0;
};

}  // namespace zorel
