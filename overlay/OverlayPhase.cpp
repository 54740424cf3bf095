#include "overlay/OverlayPhase.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>

namespace zorel {

std::string_view rawValue(DictationMode mode) {
  switch (mode) {
    case DictationMode::dictate: return "dictate";
    case DictationMode::draft: return "draft";
  }
  return {};
}

std::string_view rawValue(DraftBadge badge) {
  switch (badge) {
    case DraftBadge::pencil: return "pencil";
    case DraftBadge::draft: return "draft";
    case DraftBadge::revise: return "revise";
  }
  return {};
}

std::string OverlayTip::plainText() const {
  std::string out;
  for (const auto& s : segments) {
    if (const auto* text = std::get_if<std::string>(&s.content)) {
      out += *text;
    } else {
      for (const auto& key : std::get<std::vector<std::string>>(s.content)) out += key;
    }
  }
  return out;
}

std::string OverlayMilestone::caption(std::int64_t words) {
  if (words < 10'000) return "That's about 25 minutes of typing you got back.";
  if (words < 50'000) return "That's a lot of typing you skipped.";
  if (words < 100'000) return "About 200 pages of text, all spoken.";
  if (words < 500'000) return "About a novel's worth, all in your own voice.";
  if (words < 1'000'000) return "About the length of The Lord of the Rings.";
  return "Nearly the whole Harry Potter series.";
}

std::optional<OverlayMilestone> OverlayMilestone::crossedMilestone(std::int64_t previous, std::int64_t current,
                                                                   std::int64_t lastCelebrated) {
  for (std::int64_t t : {1'000'000, 500'000, 100'000, 50'000, 10'000, 1'000}) {
    if (previous < t && current >= t && lastCelebrated < t) return OverlayMilestone{t};
  }
  return std::nullopt;
}

double OverlayLingerClock::remainingFraction(TimePoint t) const {
  if (!startedAt) return 1;
  if (duration <= 0) return 0;
  const double elapsed = std::chrono::duration<double>(t - *startedAt).count();
  return std::clamp(1 - elapsed / duration, 0.0, 1.0);
}

const std::array<OverlayPhase::Kind, 11>& OverlayPhase::allKinds() {
  static const std::array<Kind, 11> kinds{Kind::hidden,       Kind::recording, Kind::processing, Kind::delivering,
                                          Kind::recovery,     Kind::draftActions, Kind::notice,  Kind::tip,
                                          Kind::milestone,    Kind::learnedWord,  Kind::cancelled};
  return kinds;
}

std::string_view OverlayPhase::rawValue(Kind kind) {
  switch (kind) {
    case Kind::hidden: return "hidden";
    case Kind::recording: return "recording";
    case Kind::processing: return "processing";
    case Kind::delivering: return "delivering";
    case Kind::recovery: return "recovery";
    case Kind::draftActions: return "draftActions";
    case Kind::notice: return "notice";
    case Kind::tip: return "tip";
    case Kind::milestone: return "milestone";
    case Kind::learnedWord: return "learnedWord";
    case Kind::cancelled: return "cancelled";
  }
  return {};
}

std::optional<OverlayPhase::Kind> OverlayPhase::kindFromRawValue(std::string_view raw) {
  for (auto k : allKinds())
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

OverlayPhase::Kind OverlayPhase::kind() const {
  struct V {
    Kind operator()(const Recording&) const { return Kind::recording; }
    Kind operator()(const Processing&) const { return Kind::processing; }
    Kind operator()(const Delivering&) const { return Kind::delivering; }
    Kind operator()(const DeliveryRecovery&) const { return Kind::recovery; }
    Kind operator()(const DraftStrip&) const { return Kind::draftActions; }
    Kind operator()(const OverlayNotice&) const { return Kind::notice; }
    Kind operator()(const OverlayTip&) const { return Kind::tip; }
    Kind operator()(const OverlayMilestone&) const { return Kind::milestone; }
    Kind operator()(const OverlayLearnedWord&) const { return Kind::learnedWord; }
    Kind operator()(const OverlayCancelledRecording&) const { return Kind::cancelled; }
    Kind operator()(const Hidden&) const { return Kind::hidden; }
  };
  return std::visit(V{}, payload_);
}

bool OverlayPhase::isCard() const {
  switch (kind()) {
    case Kind::recovery:
    case Kind::draftActions:
    case Kind::notice:
    case Kind::tip:
    case Kind::milestone:
    case Kind::learnedWord:
    case Kind::cancelled: return true;
    case Kind::recording:
    case Kind::processing:
    case Kind::delivering:
    case Kind::hidden: return false;
  }
  return false;
}

std::optional<double> OverlayPhase::lingerDuration() const {
  switch (kind()) {
    case Kind::recording:
    case Kind::processing:
    case Kind::delivering:
    case Kind::hidden: return std::nullopt;
    case Kind::recovery: return 8;
    case Kind::draftActions: {
      const auto& strip = std::get<DraftStrip>(payload_);
      if (strip.rating && strip.rating->isEditingNote) return std::nullopt;
      return 6;
    }
    case Kind::notice: return std::get<OverlayNotice>(payload_).kind == OverlayNotice::Kind::draftFailed ? 8 : 4;
    case Kind::tip: return 4;
    case Kind::milestone: return 7;
    case Kind::learnedWord: return 6;
    case Kind::cancelled:
      if (std::get<OverlayCancelledRecording>(payload_).reason == OverlayCancelledRecording::Reason::escape) return 3;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> OverlayPhase::copyIdentifier() const {
  if (const auto* strip = as<DraftStrip>())
    return "draft-" + strip->sessionID.toString() + "-" + std::to_string(strip->versionIndex);
  if (const auto* r = as<DeliveryRecovery>()) return "recovery-" + r->id.toString();
  return std::nullopt;
}

bool OverlayPhase::canTransition(Kind from, Kind to) {
  using K = Kind;
  auto in = [from](std::initializer_list<K> list) { return std::find(list.begin(), list.end(), from) != list.end(); };
  switch (to) {
    case K::hidden:
    case K::recording: return true;
    case K::processing: return in({K::recording, K::processing, K::delivering, K::cancelled});
    case K::delivering: return in({K::hidden, K::recording, K::processing, K::delivering, K::cancelled});
    case K::recovery: return from != K::recording;
    case K::draftActions:
      return in({K::hidden, K::processing, K::delivering, K::draftActions, K::notice, K::tip, K::milestone,
                 K::learnedWord});
    case K::notice:
      return in({K::hidden, K::processing, K::delivering, K::notice, K::tip, K::milestone, K::learnedWord,
                 K::cancelled});
    case K::tip: return in({K::hidden, K::delivering});
    case K::milestone: return in({K::hidden, K::delivering, K::tip, K::milestone});
    case K::learnedWord: return in({K::hidden, K::delivering, K::tip, K::milestone, K::learnedWord});
    case K::cancelled:
      return in({K::hidden, K::recording, K::processing, K::delivering, K::tip, K::milestone, K::learnedWord,
                 K::cancelled});
  }
  return false;
}

bool OverlayPhase::canTransition(const OverlayPhase& to) const { return canTransition(kind(), to.kind()); }

OverlayMaterial currentOverlayMaterial(const platform::UserDefaults& defaults) {
  return defaults.stringValue("OverlayMaterial") == std::optional<std::string>("regular") ? OverlayMaterial::regular
                                                                                         : OverlayMaterial::legacy;
}

}  // namespace zorel
