#include "overlay/OverlaySurfaceModel.h"

#include "ai/DraftController.h"
#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Sleep.h"
#include "runtime/TimerService.h"

#include <cmath>

namespace zorel {

namespace {
std::chrono::nanoseconds toNanos(double seconds) {
  return std::chrono::nanoseconds(deadlineNanoseconds(seconds));
}
}  // namespace

std::shared_ptr<OverlaySurfaceModel> OverlaySurfaceModel::create() {
  auto model = std::shared_ptr<OverlaySurfaceModel>(new OverlaySurfaceModel());
  model->recordingStart_ = model->now();
  return model;
}

OverlaySurfaceModel::TimePoint OverlaySurfaceModel::now() const { return runtime::timerService()->now(); }

void OverlaySurfaceModel::publish() {
  for (const auto& o : observers_) o();
}

void OverlaySurfaceModel::cancelLingerTask() {
  if (lingerTask_) lingerTask_->cancel();
  lingerTask_.reset();
}

bool OverlaySurfaceModel::transition(const OverlayPhase& phase, std::optional<std::uint64_t> session) {
  const OverlayPhase old = state_.phase;
  if (auto rejection = state_.apply(phase, session)) {
    lastTrace_ = "Overlay transition rejected: " + std::string(OverlayPhase::rawValue(old.kind())) + " \u2192 " +
                 std::string(OverlayPhase::rawValue(phase.kind())) + " (" + OverlaySurfaceState::describe(*rejection) +
                 ")";
    return false;
  }
  if (phase == old) return true;
  if (phase.copyIdentifier() != old.copyIdentifier() || !phase.copyIdentifier()) {
    ++copyGeneration_;
    copyState_ = OverlayCopyState::ready;
  }
  lastTrace_ = "Overlay " + std::string(OverlayPhase::rawValue(old.kind())) + " \u2192 " +
               std::string(OverlayPhase::rawValue(phase.kind())) + " (session " + std::to_string(state_.session) + ")";
  if (phase.kind() == OverlayPhase::Kind::recording && old.kind() != OverlayPhase::Kind::recording) {
    recordingStart_ = now();
  }
  const bool nothingShown =
      !presentation_ || presentation_->phase.kind() == OverlayPhase::Kind::delivering;
  if (phase.kind() == OverlayPhase::Kind::hidden) {
    armLinger(phase);
    publish();
    return true;
  }
  isLeaving_ = false;
  bool animated = true;
  if (nothingShown) {
    ++entranceCount_;
    animated = false;
  }
  presentation_ = Presentation{phase, state_.session, animated};
  armLinger(phase);
  publish();
  return true;
}

void OverlaySurfaceModel::armLinger(const OverlayPhase& phase) {
  cancelLingerTask();
  if (phase.kind() == OverlayPhase::Kind::hidden) return;
  const auto duration = phase.lingerDuration();
  if (!duration) {
    linger_.reset();
    return;
  }
  OverlayLingerClock clock{std::max(0.0, *duration), now(), false};
  if (pinsLingers_) {
    clock.isPinned = true;
    clock.startedAt.reset();
  } else if (pointerInside_ || copyState_ != OverlayCopyState::ready) {
    clock.startedAt.reset();
  } else {
    scheduleLingerExpiry(clock.duration);
  }
  linger_ = clock;
}

void OverlaySurfaceModel::scheduleLingerExpiry(double seconds) {
  cancelLingerTask();
  const auto session = state_.session;
  const auto phase = state_.phase;
  std::weak_ptr<OverlaySurfaceModel> weak = weak_from_this();
  const auto delay = toNanos(seconds);
  lingerTask_ = runtime::spawnOnMain([weak, session, phase, delay]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(delay);
    } catch (const runtime::CancellationError&) {
      co_return;
    }
    if (runtime::isCancelled()) co_return;
    auto self = weak.lock();
    if (!self || self->state_.session != session || !(self->state_.phase == phase)) co_return;
    if (auto handler = self->actionHandler_.lock()) handler->perform(overlay_action::Close{});
  });
}

double OverlaySurfaceModel::exitDelay() const {
  if (!presentation_) return 0;
  return presentation_->phase.isCard() ? 0.18 : 0;
}

void OverlaySurfaceModel::beginLeavingIfHidden() {
  if (state_.phase.kind() == OverlayPhase::Kind::hidden && presentation_ && exitDelay() > 0) {
    isLeaving_ = true;
    publish();
  }
}

void OverlaySurfaceModel::finishLeavingIfHidden() {
  if (state_.phase.kind() != OverlayPhase::Kind::hidden) return;
  presentation_.reset();
  isLeaving_ = false;
  linger_.reset();
  pointerInside_ = false;
  publish();
}

void OverlaySurfaceModel::setStyle(OverlayStyle style) {
  if (style_ == style) return;
  style_ = style;
  publish();
}

void OverlaySurfaceModel::setPosition(OverlayPosition position) {
  if (position_ == position) return;
  position_ = position;
  publish();
}

void OverlaySurfaceModel::setShowsMoveHandle(bool value) {
  if (showsMoveHandle_ == value) return;
  showsMoveHandle_ = value;
  publish();
}

void OverlaySurfaceModel::setBackdrop(OverlayBackdrop value) {
  if (backdrop_ == value) return;
  backdrop_ = value;
  publish();
}

void OverlaySurfaceModel::setPointerInside(bool inside) {
  if (inside && pointerInside_) return;
  const bool value = inside ? true : isBeingRepositioned_;
  if (!inside && value == pointerInside_) return;
  pointerInside_ = value;
  if (state_.phase.kind() == OverlayPhase::Kind::hidden || !linger_ || linger_->isPinned) return;
  if (pointerInside_ || copyState_ != OverlayCopyState::ready) {
    linger_->startedAt.reset();
    cancelLingerTask();
  } else {
    linger_->startedAt = now();
    scheduleLingerExpiry(linger_->duration);
  }
  publish();
}

void OverlaySurfaceModel::reportSurfaceSize(const std::optional<Presentation>& rendered, double width,
                                            double height) {
  if (rendered && (!presentation_ || !(*rendered == *presentation_))) return;
  if (!(width >= 1) || !(height >= 1)) return;
  const OverlaySurfaceSize size{width, height};
  if (surfaceSize_ == size) return;
  surfaceSize_ = size;
  for (const auto& o : sizeObservers_) o(size);
}

bool OverlaySurfaceModel::isActionCurrent(const OverlaySurfaceAction& action,
                                          const std::optional<DraftSession>& draft) const {
  namespace A = overlay_action;
  const DraftStrip* strip = state_.phase.as<DraftStrip>();
  auto versionCurrent = [&](const platform::Uuid& sessionID, int versionIndex) {
    return strip && strip->sessionID == sessionID && strip->versionIndex == versionIndex && draft &&
           draft->id == sessionID && draft->currentIndex == versionIndex;
  };
  auto sessionCurrent = [&](const platform::Uuid& sessionID) {
    return strip && strip->sessionID == sessionID && draft && draft->id == sessionID;
  };
  if (const auto* a = std::get_if<A::DraftRevise>(&action)) return versionCurrent(a->sessionID, a->versionIndex);
  if (const auto* a = std::get_if<A::DraftUndo>(&action)) return versionCurrent(a->sessionID, a->versionIndex);
  if (const auto* a = std::get_if<A::DraftCopy>(&action)) return versionCurrent(a->sessionID, a->versionIndex);
  if (const auto* a = std::get_if<A::DraftSelectVersion>(&action))
    return versionCurrent(a->sessionID, a->versionIndex);
  if (const auto* a = std::get_if<A::DraftRate>(&action)) return versionCurrent(a->sessionID, a->versionIndex);
  if (const auto* a = std::get_if<A::DraftNoteEdited>(&action)) return sessionCurrent(a->sessionID);
  if (const auto* a = std::get_if<A::DraftNoteDone>(&action)) return sessionCurrent(a->sessionID);
  return true;
}

runtime::Task<void> OverlaySurfaceModel::runRecoveryCopy(std::uint64_t generation, CopyWork work, HideOverlay hide) {
  co_await runCopy(generation, std::move(work), std::move(hide), true);
}

runtime::Task<void> OverlaySurfaceModel::runDraftCopy(std::uint64_t generation, CopyWork work, HideOverlay hide) {
  co_await runCopy(generation, std::move(work), std::move(hide), false);
}

runtime::Task<void> OverlaySurfaceModel::runCopy(std::uint64_t generation, CopyWork work, HideOverlay hide,
                                                bool recovery) {
  auto self = shared_from_this();
  const auto identifier = state_.phase.copyIdentifier();
  if (generation != copyGeneration_ || !identifier ||
      !(copyState_ == OverlayCopyState::ready || copyState_ == OverlayCopyState::failed)) {
    co_return;
  }
  copyState_ = OverlayCopyState::pending;
  cancelLingerTask();
  if (linger_) linger_->startedAt.reset();
  publish();
  bool ok = false;
  try {
    ok = co_await work();
  } catch (const runtime::CancellationError&) {
    throw;
  } catch (...) {
    ok = false;
  }
  if (copyGeneration_ != generation || state_.phase.copyIdentifier() != identifier) co_return;
  copyState_ = ok ? OverlayCopyState::succeeded : OverlayCopyState::failed;
  publish();
  if (!ok) co_return;
  if (recovery && onRecoveryCopied_) onRecoveryCopied_();
  try {
    co_await runtime::sleepFor(toNanos(0.9));
  } catch (const runtime::CancellationError&) {
    co_return;
  }
  if (copyGeneration_ != generation || state_.phase.copyIdentifier() != identifier) co_return;
  hide(recovery ? "recovery_copied" : "draft_copied");
}

}  // namespace zorel
