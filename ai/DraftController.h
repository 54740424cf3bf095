// The voice-instructed Draft session as the overlay coordinator sees it: the
// session record and the draft controller's operations the overlay's strip
// and actions use. The controller itself (placing text, versions, ratings)
// belongs to the AI subsystem; this is the interface it implements.
//
// Main-thread only.
#pragma once

#include "overlay/OverlayPhase.h"
#include "platform/persistence/Uuid.h"
#include "runtime/Task.h"
#include "transcription/DraftVerdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

struct DraftSession {
  platform::Uuid id;
  std::optional<std::int32_t> targetPID;
  std::vector<std::string> versions;  // the texts of the versions, oldest first
  int currentIndex = 0;               // the version shown
  bool operator==(const DraftSession&) const = default;
};

class DraftController {
 public:
  struct RevisionRequest {
    platform::Uuid sessionID;
    int versionIndex = 0;
    bool operator==(const RevisionRequest&) const = default;
  };
  struct RatingRecord {
    std::string caseID;
    DraftVerdict verdict = DraftVerdict::good;
    std::string note;
    bool operator==(const RatingRecord&) const = default;
  };
  enum class PlacementOutcome { placed, unplaced, failed };

  virtual ~DraftController() = default;

  virtual std::optional<DraftSession> session() const = 0;
  virtual std::optional<RevisionRequest> pendingRevision() const = 0;
  virtual bool awaitsNoteDictation() const = 0;
  virtual std::optional<DraftRating> rating() const = 0;

  // The strip of the current session, none without one.
  virtual std::optional<DraftStrip> strip(bool armed) = 0;
  virtual bool armRevision() = 0;
  virtual void cancelRevision() = 0;
  // Takes the pending revision out of the controller.
  virtual std::optional<RevisionRequest> takePendingRevision() = 0;
  virtual runtime::Task<PlacementOutcome> applyRevision(std::string revisedText) = 0;
  virtual runtime::Task<PlacementOutcome> selectVersion(int index) = 0;
  virtual bool undo() = 0;
  virtual std::optional<RatingRecord> rate(DraftVerdict verdict) = 0;
  virtual void editNote(std::string text) = 0;
  virtual std::optional<RatingRecord> saveNote(bool save) = 0;
  virtual bool consumeNoteDictation(const std::string& text) = 0;
  virtual void reset() = 0;
};

}  // namespace zorel
