// What a user (or a card's linger running out) asks of the overlay; the views
// send these to the surface model's action handler (the overlay coordinator).
// Value types compared by case and payload; thread-compatible.
#pragma once

#include "ai/DeliveryRecovery.h"
#include "overlay/OverlayNotice.h"
#include "platform/persistence/Uuid.h"
#include "transcription/DraftVerdict.h"

#include <string>
#include <variant>

namespace zorel {

namespace overlay_action {
struct CopyRecovery { DeliveryRecovery recovery; bool operator==(const CopyRecovery&) const = default; };
struct OpenFullText { DeliveryRecovery recovery; bool operator==(const OpenFullText&) const = default; };
struct DraftRevise { platform::Uuid sessionID; int versionIndex = 0; bool operator==(const DraftRevise&) const = default; };
struct DraftUndo { platform::Uuid sessionID; int versionIndex = 0; bool operator==(const DraftUndo&) const = default; };
struct DraftCopy { platform::Uuid sessionID; int versionIndex = 0; bool operator==(const DraftCopy&) const = default; };
struct DraftSelectVersion {
  platform::Uuid sessionID;
  int versionIndex = 0;   // the version shown when the user acted
  int selectedIndex = 0;
  bool operator==(const DraftSelectVersion&) const = default;
};
struct DraftRate {
  platform::Uuid sessionID;
  int versionIndex = 0;
  DraftVerdict verdict = DraftVerdict::good;
  bool operator==(const DraftRate&) const = default;
};
struct DraftNoteEdited { platform::Uuid sessionID; std::string text; bool operator==(const DraftNoteEdited&) const = default; };
struct DraftNoteDone { platform::Uuid sessionID; bool save = false; bool operator==(const DraftNoteDone&) const = default; };
struct NoticeAction { OverlayNotice::Kind kind; bool operator==(const NoticeAction&) const = default; };
struct TipAction { std::string lessonID; bool operator==(const TipAction&) const = default; };
struct TipDismiss { std::string lessonID; bool operator==(const TipDismiss&) const = default; };
struct LearnedWordUndo { platform::Uuid entryId; bool operator==(const LearnedWordUndo&) const = default; };
struct CancelledUndo { platform::Uuid id; bool operator==(const CancelledUndo&) const = default; };
struct Close { bool operator==(const Close&) const = default; };
struct OpenAccessibilitySettings { bool operator==(const OpenAccessibilitySettings&) const = default; };
}  // namespace overlay_action

using OverlaySurfaceAction =
    std::variant<overlay_action::CopyRecovery, overlay_action::OpenFullText, overlay_action::DraftRevise,
                 overlay_action::DraftUndo, overlay_action::DraftCopy, overlay_action::DraftSelectVersion,
                 overlay_action::DraftRate, overlay_action::DraftNoteEdited, overlay_action::DraftNoteDone,
                 overlay_action::NoticeAction, overlay_action::TipAction, overlay_action::TipDismiss,
                 overlay_action::LearnedWordUndo, overlay_action::CancelledUndo, overlay_action::Close,
                 overlay_action::OpenAccessibilitySettings>;

// Receives the actions of the overlay views. The overlay coordinator.
class OverlaySurfaceActionHandler {
 public:
  virtual ~OverlaySurfaceActionHandler() = default;
  virtual void perform(const OverlaySurfaceAction& action) = 0;
};

}  // namespace zorel
