// What the dictation overlay shows: exactly one phase (a running recording,
// processing, delivery, one of seven cards, or nothing) with its payload, and
// the pure rules over phases: kind, whether it is a card, how long a card
// lingers, what a copy on it copies, and the milestone thresholds.
//
//   OverlayPhase p = OverlayPhase::recording(DictationMode::dictate, std::nullopt);
//   if (p.kind() == OverlayPhase::Kind::recording) ...
//
// Immutable value types compared by value; thread-compatible.
#pragma once

#include "ai/DeliveryRecovery.h"
#include "dictionary/LearnedWordReceipt.h"
#include "overlay/OverlayNotice.h"
#include "platform/persistence/Uuid.h"
#include "settings/OverlayMaterial.h"
#include "transcription/DraftVerdict.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorel {

namespace platform {
class UserDefaults;
}

enum class DictationMode { dictate, draft };
std::string_view rawValue(DictationMode mode);

enum class DraftBadge { pencil, draft, revise };
std::string_view rawValue(DraftBadge badge);

struct DraftRating {
  std::string caseID;
  std::optional<DraftVerdict> verdict;
  bool isEditingNote = false;
  std::string note;
  bool operator==(const DraftRating&) const = default;
};

struct DraftStrip {
  platform::Uuid sessionID;
  bool canRevise = false;
  std::optional<std::string> revisionUnavailableReason;
  bool canUndo = false;
  int versionIndex = 0;
  int versionCount = 0;
  bool reviseArmed = false;
  std::vector<std::string> reviseKeys;
  std::optional<DraftRating> rating;
  bool operator==(const DraftStrip&) const = default;
};

struct OverlayTip {
  struct Segment {
    // A text, or key labels drawn as key caps.
    std::variant<std::string, std::vector<std::string>> content;
    bool operator==(const Segment&) const = default;
  };
  std::string lessonID;
  std::vector<Segment> segments;
  std::optional<std::string> actionTitle;
  // The segments run together without separators.
  std::string plainText() const;
  bool operator==(const OverlayTip&) const = default;
};

struct OverlayMilestone {
  std::int64_t words = 0;
  static std::string caption(std::int64_t words);
  std::string caption() const { return caption(words); }
  // The highest threshold crossed between the two totals and not yet
  // celebrated, or none.
  static std::optional<OverlayMilestone> crossedMilestone(std::int64_t previous, std::int64_t current,
                                                          std::int64_t lastCelebrated);
  bool operator==(const OverlayMilestone&) const = default;
};

struct OverlayLearnedWord {
  LearnedWordReceipt receipt;
  bool undone = false;
  bool operator==(const OverlayLearnedWord&) const = default;
};

struct OverlayCancelledRecording {
  enum class Reason { escape, transcriptionFailed };
  platform::Uuid id;
  Reason reason = Reason::escape;
  bool operator==(const OverlayCancelledRecording&) const = default;
};

// How long a card stays before it closes itself.
struct OverlayLingerClock {
  using TimePoint = std::chrono::steady_clock::time_point;
  double duration = 0;                 // seconds, never negative
  std::optional<TimePoint> startedAt;  // none while paused or pinned
  bool isPinned = false;

  bool isPaused() const { return !startedAt.has_value(); }
  // The share of the linger left at `t`, 0...1.
  double remainingFraction(TimePoint t) const;
  bool operator==(const OverlayLingerClock&) const = default;
};

class OverlayPhase {
 public:
  enum class Kind {
    hidden,
    recording,
    processing,
    delivering,
    recovery,
    draftActions,
    notice,
    tip,
    milestone,
    learnedWord,
    cancelled,
  };
  static const std::array<Kind, 11>& allKinds();
  static std::string_view rawValue(Kind kind);
  static std::optional<Kind> kindFromRawValue(std::string_view raw);

  struct Recording {
    DictationMode mode = DictationMode::dictate;
    std::optional<DraftBadge> badge;
    bool operator==(const Recording&) const = default;
  };
  struct Processing {
    std::string status;
    DictationMode mode = DictationMode::dictate;
    bool operator==(const Processing&) const = default;
  };
  struct Delivering {
    DictationMode mode = DictationMode::dictate;
    bool operator==(const Delivering&) const = default;
  };
  struct Hidden {
    bool operator==(const Hidden&) const = default;
  };
  using Payload = std::variant<Recording, Processing, Delivering, DeliveryRecovery, DraftStrip, OverlayNotice,
                               OverlayTip, OverlayMilestone, OverlayLearnedWord, OverlayCancelledRecording, Hidden>;

  OverlayPhase() : payload_(Hidden{}) {}
  static OverlayPhase hidden() { return OverlayPhase(Hidden{}); }
  static OverlayPhase recording(DictationMode mode, std::optional<DraftBadge> badge) {
    return OverlayPhase(Recording{mode, badge});
  }
  static OverlayPhase processing(std::string status, DictationMode mode) {
    return OverlayPhase(Processing{std::move(status), mode});
  }
  static OverlayPhase delivering(DictationMode mode) { return OverlayPhase(Delivering{mode}); }
  static OverlayPhase recovery(DeliveryRecovery r) { return OverlayPhase(std::move(r)); }
  static OverlayPhase draftActions(DraftStrip s) { return OverlayPhase(std::move(s)); }
  static OverlayPhase notice(OverlayNotice n) { return OverlayPhase(std::move(n)); }
  static OverlayPhase tip(OverlayTip t) { return OverlayPhase(std::move(t)); }
  static OverlayPhase milestone(OverlayMilestone m) { return OverlayPhase(m); }
  static OverlayPhase learnedWord(OverlayLearnedWord w) { return OverlayPhase(std::move(w)); }
  static OverlayPhase cancelled(OverlayCancelledRecording c) { return OverlayPhase(c); }

  Kind kind() const;
  bool isCard() const;
  // Seconds a card stays on screen by itself; none: it stays until replaced.
  std::optional<double> lingerDuration() const;
  // What a copy action on the card copies ("draft-<uuid>-<index>",
  // "recovery-<uuid>"); none for phases without a copy control.
  std::optional<std::string> copyIdentifier() const;
  // Whether `to` may follow this phase (the edge table of the surface state).
  bool canTransition(const OverlayPhase& to) const;
  static bool canTransition(Kind from, Kind to);

  const Payload& payload() const { return payload_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&payload_);
  }

  bool operator==(const OverlayPhase&) const = default;

 private:
  explicit OverlayPhase(Payload p) : payload_(std::move(p)) {}
  Payload payload_;
};

// The surface material chosen in the settings: regular only for exactly
// "regular", legacy otherwise (also when the key is missing).
OverlayMaterial currentOverlayMaterial(const platform::UserDefaults& defaults);

}  // namespace zorel
