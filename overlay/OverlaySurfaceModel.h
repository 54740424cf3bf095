// The observable model of the overlay's content: the one object the overlay
// views watch and the coordinator, the overlay controller and the positioning
// controller drive. It owns the surface state, turns each accepted phase change
// into a published presentation (a fresh entrance or an animated replacement),
// runs the linger countdown that closes a card by itself, coordinates the exit
// of the content when the overlay hides, and tracks the copy feedback of the
// copyable cards.
//
//   auto model = OverlaySurfaceModel::create();
//   model->setActionHandler(coordinator);
//   model->transition(OverlayPhase::recording(DictationMode::dictate, {}), std::nullopt);
//
// Create it with create() (its timers hold it weakly). Main-thread only.
#pragma once

#include "overlay/OverlayPhase.h"
#include "overlay/OverlaySurfaceAction.h"
#include "overlay/OverlaySurfaceState.h"
#include "runtime/Task.h"
#include "settings/SettingsStore.h"
#include "transcription/records/OverlayPosition.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

struct DraftSession;

enum class OverlayCopyState { ready, pending, succeeded, failed };

struct OverlayBackdrop {
  double luminance = 0.5;  // 0 dark ... 1 bright; 0.5 neutral
  bool operator==(const OverlayBackdrop&) const = default;
};

struct OverlaySurfaceSize {
  double width = 0;
  double height = 0;
  bool operator==(const OverlaySurfaceSize&) const = default;
};

// Moves the panel; implemented by the positioning controller.
class OverlayPositioningDelegate {
 public:
  virtual ~OverlayPositioningDelegate() = default;
  virtual OverlayPosition currentPosition() const = 0;
};

class OverlaySurfaceModel : public std::enable_shared_from_this<OverlaySurfaceModel> {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Presentation {
    OverlayPhase phase;
    std::uint64_t session = 0;
    bool animated = false;  // replaced content already on screen
    bool operator==(const Presentation&) const = default;
  };

  static std::shared_ptr<OverlaySurfaceModel> create();

  // Published values.
  std::uint64_t copyGeneration() const { return copyGeneration_; }
  OverlayCopyState copyState() const { return copyState_; }
  const std::optional<Presentation>& presentation() const { return presentation_; }
  int entranceCount() const { return entranceCount_; }
  bool isLeaving() const { return isLeaving_; }
  TimePoint recordingStart() const { return recordingStart_; }
  OverlayStyle style() const { return style_; }
  OverlayPosition position() const { return position_; }
  bool showsMoveHandle() const { return showsMoveHandle_; }
  OverlayBackdrop backdrop() const { return backdrop_; }
  bool forceReduceMotion() const { return false; }
  const std::optional<OverlayLingerClock>& linger() const { return linger_; }
  const OverlaySurfaceState& state() const { return state_; }
  const std::optional<OverlaySurfaceSize>& surfaceSize() const { return surfaceSize_; }
  bool pointerInside() const { return pointerInside_; }

  // Called after any published value changed.
  void addObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }
  // Called with each new rendered size.
  void addSurfaceSizeObserver(std::function<void(OverlaySurfaceSize)> observer) {
    sizeObservers_.push_back(std::move(observer));
  }

  void setActionHandler(std::weak_ptr<OverlaySurfaceActionHandler> handler) { actionHandler_ = std::move(handler); }
  void setPositioningDelegate(std::weak_ptr<OverlayPositioningDelegate> d) { positioningDelegate_ = std::move(d); }
  void setIsBeingRepositioned(bool value) { isBeingRepositioned_ = value; }
  bool isBeingRepositioned() const { return isBeingRepositioned_; }
  void setPinsLingers(bool value) { pinsLingers_ = value; }
  void setShowsMoveHandle(bool value);
  void setBackdrop(OverlayBackdrop value);
  // Posted after a successful recovery copy (education hook).
  void setOnRecoveryCopied(std::function<void()> hook) { onRecoveryCopied_ = std::move(hook); }

  // True when the change was accepted (also for the phase already shown).
  bool transition(const OverlayPhase& phase, std::optional<std::uint64_t> session);
  bool canTransition(const OverlayPhase& phase) const { return state_.phase.canTransition(phase); }
  double exitDelay() const;
  void beginLeavingIfHidden();
  void finishLeavingIfHidden();
  void setStyle(OverlayStyle style);
  void setPosition(OverlayPosition position);
  void setPointerInside(bool inside);
  void reportSurfaceSize(const std::optional<Presentation>& rendered, double width, double height);
  bool isActionCurrent(const OverlaySurfaceAction& action, const std::optional<DraftSession>& draft) const;

  using CopyWork = std::function<runtime::Task<bool>()>;
  using HideOverlay = std::function<void(const std::string& reason)>;
  runtime::Task<void> runRecoveryCopy(std::uint64_t generation, CopyWork work, HideOverlay hide);
  runtime::Task<void> runDraftCopy(std::uint64_t generation, CopyWork work, HideOverlay hide);

  // The last composed trace line (debug level; kept for tests, never logged).
  const std::string& lastTrace() const { return lastTrace_; }

 private:
  OverlaySurfaceModel() = default;
  TimePoint now() const;
  void publish();
  void armLinger(const OverlayPhase& phase);
  void scheduleLingerExpiry(double seconds);
  void cancelLingerTask();
  runtime::Task<void> runCopy(std::uint64_t generation, CopyWork work, HideOverlay hide, bool recovery);

  std::uint64_t copyGeneration_ = 0;
  OverlayCopyState copyState_ = OverlayCopyState::ready;
  std::optional<Presentation> presentation_;
  int entranceCount_ = 0;
  bool isLeaving_ = false;
  TimePoint recordingStart_ = std::chrono::steady_clock::now();
  OverlayStyle style_ = OverlayStyle::terminal;
  OverlayPosition position_ = OverlayPosition::bottomCenter;
  bool showsMoveHandle_ = false;
  OverlayBackdrop backdrop_;
  std::weak_ptr<OverlayPositioningDelegate> positioningDelegate_;
  bool isBeingRepositioned_ = false;
  std::optional<OverlayLingerClock> linger_;
  bool pinsLingers_ = false;
  std::weak_ptr<OverlaySurfaceActionHandler> actionHandler_;
  std::optional<OverlaySurfaceSize> surfaceSize_;
  OverlaySurfaceState state_;
  std::optional<runtime::TaskHandle<void>> lingerTask_;
  bool pointerInside_ = false;
  std::function<void()> onRecoveryCopied_;
  std::vector<std::function<void()>> observers_;
  std::vector<std::function<void(OverlaySurfaceSize)>> sizeObservers_;
  std::string lastTrace_;
};

}  // namespace zorel
